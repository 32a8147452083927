#pragma once
// A button in the desktop's link style: its title alone, flat (no frame, no fill),
// underlined, in the link colour, with a pointing-hand cursor.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <functional>

class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    // The link colour on the program's dark windows.
    static inline const QColor linkColor = QColor::fromRgbF(0.255f, 0.612f, 1.0f);

    LinkButton(const QString &title, const QFont &font, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};
