#pragma once
// The stage card's dial: the ring and its centre (symbol or emoji, countdown,
// caption) as one opaque square of its own. A countdown's second repaints this
// square alone, from one image made again only when the dial looks different.
#include "screens/kit/dial_arc.h"
#include "workspace/dashboard/stage_card.h"

#include <QImage>
#include <QWidget>
#include <optional>

class DialFace final : public QWidget {
public:
    static constexpr int side = 148;

    explicit DialFace(QWidget *parent);
    // Shows the dial part of `r`: repaints only when that looks different.
    void setReadout(const LiveStageCard::Readout &r);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void render(qreal dpr);

    std::optional<LiveStageCard::Readout> shown_;
    // What shown_ looks like, and its ring; kept and drawn over again (a new image
    // every second would give the heap back and take it again each time).
    QImage image_;
    WFDialArc::Ring ring_;
    bool stale_ = true;
};
