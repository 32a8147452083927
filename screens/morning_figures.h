#pragma once
// What the morning check-in derives from the day before it draws: the checklist's
// progress, the lines of the built-in edition, the brief card's empty text, which footer
// row it offers and where everything goes on a screen of a given size.

#include "engine/records.h"
#include "engine/sun.h"
#include "kit/big_button.h"
#include "kit/painted_buttons.h"
#include "model/brain.h"
#include "screens/placed_text.h"

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <optional>

namespace Morning {
struct Progress {
    qint64 left = 0;   // checklist positions not ticked (ticks past the end count for nothing)
    qint64 total = 1;  // the items, but at least 1
    qint64 done = 1;   // total - left
    double fraction = 1;
    qint64 percent = 100;  // rounded, halves away from zero
    bool allSet() const { return left == 0; }
};
Progress progress(const QStringList &checklist, const QSet<int> &checks);
// "3 of 7 complete", or "All set for today" when nothing is left.
QString countText(const Progress &p);

QString breakSummary(qint64 breaksToday);
// "Home radar: " and the room most in need of attention; absent without rooms.
std::optional<QString> roomCue(const QList<Brain::RoomStat> &rooms);
// The brief card's text while there is no brief.
QString briefEmpty(bool hasScript, const std::optional<BriefStatus> &status);

enum class Footer { peek, startWorkday, needLaptopOrSkip };
Footer footer(const std::optional<MorningPeek> &peek, qint64 left);
// The peek row's button title and status text (empty: none).
QString peekButtonTitle(MorningPeek peek);
QString peekStatus(MorningPeek peek, qint64 left);

// What the checklist card shows.
struct Facts {
    QStringList checklist;
    QSet<int> checks;
    std::optional<MorningPeek> peek;
    std::optional<QString> topFocus;  // the first open to-do's title
    bool operator==(const Facts &) const = default;
};

// What the card's buttons do; a row's button carries the row's index as its argument.
enum Act { toggleRow, needLaptop, startWorkday, closePeek };

inline constexpr qreal cardWidth = 520;
inline constexpr qreal briefWidth = 660;
inline constexpr qreal checklistMaxHeight = 350;

// Where everything goes on a screen of one size, for one set of facts, with the
// checklist scrolled by `scroll`.
struct Layout {
    struct Row {
        QRectF rect;  // scrolled; drawn clipped to the list
        bool ticked = false;
        PlacedText text;
        QPointF circle;  // the check circle's centre
    };
    struct Button {
        QRectF rect;
        BigButtonStyle style;
    };
    QSizeF size;
    Progress progress;
    QRectF card;
    QPointF medal;  // the medallion's centre
    PlacedText kicker, title, sub, count;
    QString percent;
    QFont percentFont;
    QColor percentColor;
    QPointF percentAt;
    QRectF bar;  // the track; the fill's width is the painted fraction of it
    QRectF list;  // the checklist's viewport
    qreal listContent = 0, scroll = 0;
    QList<Row> rows;
    QRectF focusBox;
    QPointF star;  // the star's centre
    std::optional<PlacedText> focusLine;  // "Top focus: …", else the field
    QRect field;  // the focus field's geometry (empty while the focus line shows)
    Footer footer = Footer::startWorkday;
    QList<Button> bigButtons;
    std::optional<PlacedText> status;
    QRect hold;   // the hold-to-unlock's geometry (empty: none)
    QRect brief;  // the brief card's geometry, shadow included
    bool briefShown = false;
    QList<PaintedButton> buttons;
};
Layout layout(const Facts &facts, const QSizeF &size, qreal scroll = 0);
// The focus field's font.
QFont focusFieldFont();
// The scroll that brings the row whole into the list's view (the scroll kept when it is).
qreal scrollToShow(const Layout &l, int row);
}  // namespace Morning
