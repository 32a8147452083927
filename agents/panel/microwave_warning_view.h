#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

// The warning card: a round badge with the seconds left, a headline and a
// subline of at most two lines, on a dark rounded card with a warm border.
class MicrowaveWarningView : public QWidget {
    Q_OBJECT
public:
    explicit MicrowaveWarningView(qint64 secondsLeft = 0, std::optional<QString> headline = std::nullopt,
                                  QString subline = defaultSubline(), QWidget *parent = nullptr);

    static QString defaultSubline();
    static QColor bg();          // sRGB 0.08, 0.07, 0.10
    static QColor warmBorder();  // sRGB 1.0, 0.48, 0.35

    void setValues(qint64 secondsLeft, std::optional<QString> headline, QString subline);
    qint64 secondsLeft() const { return secondsLeft_; }
    // The headline as shown: the given one, or "Watching the microwave · <n>s".
    QString shownHeadline() const;
    QString subline() const { return subline_; }
    // The subline's lines as drawn: wrapped to the text width, at most two, the
    // second elided when more text follows.
    QStringList sublineLines() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRectF textRect() const;

    qint64 secondsLeft_;
    std::optional<QString> headline_;
    QString subline_;
};
