#pragma once
// The stage card's dial: the ring and its centre (symbol or emoji, countdown,
// caption) as one opaque square of its own. A countdown's second redraws only what
// it moved (the ring's end and the countdown's text, shaped once per new text) and
// repaints that part alone.
#include "kit/dial_arc.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <optional>

// The centre of the dial: a symbol or an emoji, the main text and a caption.
struct DialCentre {
    QString icon;   // symbol name; empty: none
    QString emoji;  // drawn instead of a symbol; empty: none
    qreal iconSize = 0;
    QColor iconColor;
    QString main;
    qreal mainSize = 34;           // whole pixels
    bool mainRoundedBold = false;  // "Ready" / "Reset": bold rounded, not black
    QColor mainColor;
    QString caption;  // empty: none
    bool smallCaption = false;
    QColor captionColor;
    bool operator==(const DialCentre &) const = default;
};

// Everything the dial shows.
struct DialLook {
    QColor tint;          // the ring's colour
    double progress = 1;  // the ring's fill, 0 … 1, clockwise from the top
    DialCentre centre;
    bool operator==(const DialLook &) const = default;
};

class DialFace final : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 148;

    explicit DialFace(QWidget *parent);
    // Shows `look`: repaints only what looks different.
    void setLook(const DialLook &look);
    // How many times a main text was shaped so far (once per new text).
    int shapes() const { return shapes_; }
    // Where the centre's parts go, and the fonts they are set in; the same for
    // every second of one countdown.
    struct Centre {
        QFont mainFont, capFont;
        qreal iconH = 0, mainH = 0, capH = 0;
        qreal iconY = 0, mainY = 0, capY = 0;  // the tops of the parts
        QRectF capInk;                         // where the caption has ink
    };
    static Centre centreOf(const DialCentre &ce);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Whether `to` differs from `from` only by the ring's end and the main text.
    static bool onlyCountdown(const DialLook &from, const DialLook &to);

    void render(qreal dpr);
    // Draws over the kept image what a second moved and returns the part of the
    // widget (whole points) that changed.
    QRegion renderSecond(const DialLook &r, qreal dpr);
    // Paints the face of `r` over `area`; the parts wholly outside it are skipped.
    void compose(QPainter &p, const DialLook &r, const QRectF &area);
    // The main text: its layout box, where it may have ink (padded), and its glyphs.
    struct Main {
        QRectF box, ink;
        QList<QGlyphRun> glyphs;  // relative to the box's top-left
    };
    Main placeMain(const QString &text) const;
    WFDialArc::Look lookOf(const DialLook &r) const;

    std::optional<DialLook> shown_;
    // What shown_ looks like, and its ring; kept and drawn over again (a new image
    // every second would give the heap back and take it again each time).
    QImage image_;
    WFDialArc::Ring ring_;
    Centre centre_;
    QPointF ringAt_;  // the ring image's top-left, in points
    Main main_;       // where the drawn main text is
    QString shownMain_;
    bool stale_ = true;
    mutable int shapes_ = 0;
};
