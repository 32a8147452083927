#pragma once
// The stage card's dial: the ring and its centre (symbol or emoji, countdown,
// caption) as one opaque square of its own. A countdown's second redraws only what
// it moved (the ring's end and the countdown's text) and repaints that part alone.
#include "kit/dial_arc.h"
#include "workspace/dashboard/stage_card.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <optional>

class DialFace final : public QWidget {
public:
    static constexpr int side = 148;

    explicit DialFace(QWidget *parent);
    // Shows the dial part of `r`: repaints only what looks different.
    void setReadout(const LiveStageCard::Readout &r);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Where the centre's parts go, and the fonts they are set in; the same for
    // every second of one countdown.
    struct Centre {
        QFont mainFont, capFont;
        qreal iconH = 0, mainH = 0, capH = 0;
        qreal iconY = 0, mainY = 0, capY = 0;  // the tops of the parts
        QRectF capInk;                         // where the caption has ink
    };
    static Centre centreOf(const LiveStageCard::Centre &ce);
    // Whether `to` differs from `from` only by the ring's end and the main text.
    static bool onlyCountdown(const LiveStageCard::Readout &from, const LiveStageCard::Readout &to);

    void render(qreal dpr);
    // Draws over the kept image what a second moved and returns the part of the
    // widget (whole points) that changed.
    QRegion renderSecond(const LiveStageCard::Readout &r, qreal dpr);
    // Paints the face of `r` over `area`; the parts wholly outside it are skipped.
    void compose(QPainter &p, const LiveStageCard::Readout &r, const QRectF &area);
    // The main text's layout box and, padded, where it may have ink.
    struct Main {
        QRectF box, ink;
    };
    Main placeMain(const QString &text) const;
    WFDialArc::Look lookOf(const LiveStageCard::Readout &r) const;

    std::optional<LiveStageCard::Readout> shown_;
    // What shown_ looks like, and its ring; kept and drawn over again (a new image
    // every second would give the heap back and take it again each time).
    QImage image_;
    WFDialArc::Ring ring_;
    Centre centre_;
    QPointF ringAt_;  // the ring image's top-left, in points
    Main main_;       // where the drawn main text is
    QString shownMain_;
    bool stale_ = true;
};
