#pragma once
// The column the evening and day-off screens share: a medallion, a kicker, a headline and
// a body line, an optional small line, tonight's ideas, a row of big buttons and, under
// them, the place of a hold-to-unlock. Laid out as a value first (`layout`), then painted
// from it; the screen places its hold widget where the layout says.

#include "kit/big_button.h"
#include "kit/painted_buttons.h"
#include "screens/placed_text.h"
#include "screens/radar_missions_card.h"

#include <QColor>
#include <QString>
#include <optional>

class QPainter;

struct DayEndColumn {
    struct Button {
        QString name;
        BigButtonStyle style;
        int action = 0;  // the screen's action id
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

    // Where everything goes.
    struct Layout {
        QRectF box;     // the column's box
        QPointF medal;  // the medallion's centre
        PlacedText kicker, headline, body;
        std::optional<PlacedText> smallLine;
        QPointF cardAt;  // the ideas card's top-left
        RadarMissionsCard::Layout card;
        QList<QRectF> buttons;  // one for each of `buttons`
        QRectF hold;            // the hold-to-unlock's place
    };

    // The column's height when laid out in `width`.
    qreal height(qreal width) const;
    // The widest the column's own content wants (the card, the buttons, the texts), up to `limit`.
    qreal naturalWidth(qreal limit) const;
    // The narrowest it keeps its ways out and its headline whole.
    qreal minimumWidth() const;
    // The column centred in a box of `width` from `top` at `centerX`.
    Layout layout(qreal centerX, qreal top, qreal width) const;
    // Its buttons for the mouse, the keyboard and screen readers, named by their titles.
    QList<PaintedButton> paintedButtons(const Layout &l) const;
    void paint(QPainter &p, const Layout &l) const;
};

// Two lists of ideas show the same.
bool sameIdeas(const QList<RadarMission> &a, const QList<RadarMission> &b);
