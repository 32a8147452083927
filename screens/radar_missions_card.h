#pragma once
// The card "IDEAS FOR TONIGHT & REAL LIFE" of the evening and day-off screens: the ideas
// it is given, each an emoji, a title and an optional detail, and a "LIVE SYNC" badge
// when asked. It only draws; the screens fetch the ideas and the badge flag. Laid out
// first, painted from the layout.

#include "ports/relay_client.h"
#include "kit/text.h"

#include <QList>
#include <QRectF>

class QPainter;

class RadarMissionsCard {
public:
    static constexpr qreal maxWidth = 580;

    RadarMissionsCard(QList<RadarMission> missions, bool isLive);

    // Everything relative to the card's top-left.
    struct Row {
        QRectF rect;  // the row's background
        QRectF emojiBox;
        QFont emojiFont;  // shrunk when the emoji's sequence would spill out of its box
        QPointF titleAt;
        qreal textWidth = 0;
        WFText::Block title;
        std::optional<WFText::Block> detail;  // absent when the detail is absent or empty
        QPointF detailAt;
    };
    struct Layout {
        QSizeF size;
        QPointF symbol;  // the header symbol's centre
        QPointF headerAt;
        QRectF badge;  // empty without the badge
        QList<Row> rows;
    };
    // The card laid out in at most `available` width (it takes up to 580).
    Layout layout(qreal available) const;
    // Draws the card with its top-left at `topLeft`; it measures nothing.
    void paint(QPainter &p, QPointF topLeft, const Layout &layout) const;

    const QList<RadarMission> &missions() const { return missions_; }
    bool isLive() const { return isLive_; }

private:
    QList<RadarMission> missions_;
    bool isLive_;
};
