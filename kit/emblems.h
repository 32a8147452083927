#pragma once
// The program's marks: the wheel emblem, the glowing medallion badge and the activity
// glyph (an emoji, or a tinted symbol for the sunrise, sunset, landscape and night emoji).
// Each has a paint function for painted screens and a small widget for layouts.

#include "kit/theme.h"

#include <QPainterPath>
#include <QWidget>
#include <optional>

class WFWheelEmblem : public QWidget {
    Q_OBJECT

public:
    explicit WFWheelEmblem(qreal size = 28, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    static const QList<QColor> &slices();
    static qreal hubLineWidth(qreal size);
    // Draws the emblem in the square of side `size` centred on `center`.
    static void paint(QPainter &p, QPointF center, qreal size);
    // The outline of everything the emblem fills (ring, hub ring and pointer), for its shadow.
    static QPainterPath silhouette(QPointF center, qreal size);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal size_;
};

class WFActivityGlyphText : public QWidget {
    Q_OBJECT

public:
    struct Glyph {
        QString symbol;
        QColor color;
    };
    explicit WFActivityGlyphText(const QString &emoji, const QColor &tint = WFTheme::amber, qreal fontSize = 28,
                                 QWidget *parent = nullptr);
    void setEmoji(const QString &emoji);
    QSize sizeHint() const override;

    // The symbol that replaces the whole emoji text, if it is one of the four marked emoji.
    static std::optional<Glyph> glyphFor(const QString &emoji);
    // Draws the glyph centred in `frame` (the tile or face it stands on); plain emoji use
    // `foreground` for any non-colour glyph. A text wider or taller than the frame's inner
    // part at `fontSize` (a long cluster the emoji font draws as several glyphs) is drawn
    // smaller until it fits; one that fits is drawn at `fontSize`.
    static void paint(QPainter &p, const QRectF &frame, const QString &emoji, qreal fontSize,
                      const QColor &foreground = WFTheme::ink);
    // The share of its frame's width and height the glyph may take.
    static constexpr qreal frameShare = 0.8;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString emoji_;
    QColor tint_;
    qreal fontSize_;
};

class WFMedallion : public QWidget {
    Q_OBJECT

public:
    struct Look {
        std::optional<QString> symbol;
        std::optional<QString> emoji;
        QColor tint = WFTheme::mint;
        qreal size = 72;
    };
    enum class Mark { None, Symbol, Emoji };

    explicit WFMedallion(const Look &look, QWidget *parent = nullptr);
    void setLook(const Look &look);
    const Look &look() const { return look_; }
    QSize sizeHint() const override;

    // The mark the badge shows: the symbol wins over the emoji.
    static Mark markFor(const Look &look);
    // Draws the badge (glow, face, mark) centred on `center`; it spans size × 1.45.
    static void paint(QPainter &p, QPointF center, const Look &look);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look look_;
};
