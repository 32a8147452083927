#pragma once
// The column the evening and day-off screens share: a medallion, a kicker, a headline and
// a body line, an optional small line, tonight's ideas, a row of big buttons and, under
// them, the place of a hold-to-unlock. Laid out and painted in one pass; the screen moves
// its hold widget to the place given back.

#include "kit/big_button.h"
#include "kit/hit_regions.h"
#include "screens/radar_missions_card.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

struct DayEndColumn {
    struct Button {
        QString region;
        BigButtonStyle style;
        std::function<void()> action;
    };
    QString symbol;
    QColor accent;
    qreal medallionSize = 74;
    QString kicker;
    qreal kickerTracking = 1.5;
    QString headline;
    qreal headlineSize = 46;
    QString body;
    qreal bodySize = 18;
    std::optional<QString> smallLine;  // the day-off screen's week line
    RadarMissionsCard card{{}, false};
    QList<Button> buttons;

    static constexpr qreal spacing = 22;

    // The column's height when laid out in `width`.
    qreal height(qreal width) const;
    // The widest the column's own content wants (the card, the buttons, the texts), up to `limit`.
    qreal naturalWidth(qreal limit) const;
    // Paints the column centred in a box of `width` from `top` at `centerX`; adds the
    // buttons' regions; returns the rectangle for the hold-to-unlock.
    QRectF paint(QPainter &p, qreal centerX, qreal top, qreal width, HitRegions &regions) const;
};
