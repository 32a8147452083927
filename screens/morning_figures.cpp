/*
 * Turns the facts of the day into the check-in's wording and into positions for everything on the
 * screen, without painting or keeping state. layout() first measures the parts of fixed height,
 * gives the checklist what is left, then places the parts from top to bottom. The place steps rely
 * on what the measure steps left in the Layout, so their order matters. The scroll comes back
 * clamped, and the caller is expected to carry on from that value.
 */
#include "screens/morning_figures.h"

#include "brief_reader/briefing_view.h"
#include "engine/clock_text.h"
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/theme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Morning {
// Goes through the items rather than the ticks, so a tick past the end has no effect: 7 items with
// ticks 0, 2 and 9 give left 5, done 2 and 29 percent. An empty checklist has left 0 and total 1,
// which makes it complete and keeps the division off zero.
Progress progress(const QStringList &checklist, const QSet<int> &checks) {
    Progress p;
    p.left = 0;
    for (int i = 0; i < checklist.size(); ++i)
        if (!checks.contains(i)) ++p.left;
    p.total = qMax<qint64>(1, checklist.size());
    p.done = p.total - p.left;
    p.fraction = double(p.done) / double(p.total);
    p.percent = std::llround(p.fraction * 100);
    return p;
}

QString countText(const Progress &p) {
    // Tested first, so an empty checklist does not read "1 of 1 complete".
    if (p.allSet()) return QStringLiteral("All set for today");
    return QStringLiteral("%1 of %2 complete").arg(p.done).arg(p.total);
}

QString breakSummary(qint64 breaksToday) {
    if (breaksToday < 1) return QStringLiteral("Fresh slate \u2014 aim for outdoor light on your first break.");
    return QString::number(breaksToday) + QStringLiteral(" breaks completed so far today.");
}

// Takes the first room without comparing, so the caller must pass the list already in order of
// need.
std::optional<QString> roomCue(const QList<Brain::RoomStat> &rooms) {
    if (rooms.isEmpty()) return std::nullopt;
    return QStringLiteral("Home radar: ") + rooms.first().title;
}

// The missing script is tested first: a failed run is reported only when there is a script, and
// only when the run was of the morning kind. Any other status falls through to the schedule text.
QString briefEmpty(bool hasScript, const std::optional<BriefStatus> &status) {
    if (!hasScript)
        return QStringLiteral(
            "Want a custom AI newspaper? Click Copy Prompt above, paste into Claude/Grok/ChatGPT, then click Paste "
            "\u2014 or configure automatic runs in Settings \u203a Your AI.");
    if (status && status->state == QLatin1String("failed") && status->kind == QLatin1String("morning"))
        return QStringLiteral("Brief writer didn't finish (") + status->detail +
               QStringLiteral("). Wrenfield will retry automatically.");
    return QStringLiteral("Scheduled to run automatically each morning after 5:00 AM.");
}

// A peek wins over the checklist, so neither the start nor the skip row is offered during one,
// however many items are left.
Footer footer(const std::optional<MorningPeek> &peek, qint64 left) {
    if (peek) return Footer::peek;
    return left == 0 ? Footer::startWorkday : Footer::needLaptopOrSkip;
}

QString peekButtonTitle(MorningPeek peek) {
    return peek == MorningPeek::preview ? QStringLiteral("Close Preview") : QStringLiteral("Return to Workspace");
}

// A preview gets its notice whatever is left. Otherwise 1 gives "1 item still open", 3 gives "3
// items still open", and 0 gives an empty string, for which placeFooter sets no status.
QString peekStatus(MorningPeek peek, qint64 left) {
    if (peek == MorningPeek::preview) return QStringLiteral("Preview mode \u2014 changes aren't saved.");
    if (left <= 0) return QString();
    return QStringLiteral("%1 item%2 still open").arg(left).arg(left == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace Morning

// ---- the layout -----------------------------------------------------------------------

namespace Morning {
namespace {
const qreal kPad = 28, kSpacing = 18, kRowSpacing = 7, kOuterH = 40, kOuterV = 32, kGap = 32;
const qreal kMedallion = 58;
// 520 - 2 * 28 = 464, the width shared by the rows, the bar, the focus box and the footer.
const qreal kInner = cardWidth - 2 * kPad;

QFont kickerFont() { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.4); }
QFont titleFont() { return WFFont::rounded(34, WFFont::Black); }
QFont subFont() { return WFFont::rounded(13.5); }
QFont countFont() { return WFFont::rounded(12, WFFont::Bold); }
QFont percentFont() { return WFFont::rounded(12, WFFont::Black); }
QFont itemFont() { return WFFont::rounded(16, WFFont::Semibold); }
QFont focusFont() { return WFFont::rounded(13, WFFont::Semibold); }
QFont fieldFont() { return WFFont::rounded(13, WFFont::Medium); }

// The 22 is the space for the check circle, so a row is at least 11 + 22 + 11 = 44 high and grows
// with a taller font.
qreal rowHeight() { return 11 + qMax<qreal>(22, QFontMetricsF(itemFont()).height()) + 11; }
// Takes the taller of the two fonts, so the card keeps its height when the focus line replaces the
// field.
qreal focusHeight() { return 10 + qMax(QFontMetricsF(fieldFont()).height(), QFontMetricsF(focusFont()).height()) + 10; }
qreal progressLine() { return qMax(QFontMetricsF(countFont()).height(), QFontMetricsF(percentFont()).height()); }

// A width of 1920 leaves 1288, capped at 660; 1100 leaves 468; 900 leaves 268, too narrow to show.
// Below 632 the rest is negative and becomes 0.
qreal briefCardWidth(qreal width) {
    // The brief card takes what is left of the width, up to its own.
    return qBound<qreal>(0, width - 2 * kOuterH - cardWidth - kGap, briefWidth);
}

// The brief card shows from 320 wide; narrower, it is left out and takes no room.
bool briefFits(qreal briefW) { return briefW >= 320; }

// Centres the card and the brief as a pair, or the card alone when the brief is left out. At 1920
// the pair is 520 + 32 + 660 = 1212 wide and starts at 354; at 900 the card alone starts at 190.
// Under 600 the left margin stays at 40 and the card runs on to the right.
qreal cardLeft(qreal width) {
    const qreal briefW = briefCardWidth(width);
    const qreal rowW = cardWidth + (briefFits(briefW) ? kGap + briefW : 0);
    return qMax(kOuterH, (width - rowW) / 2);
}

// The header's texts, measured; returns the header's height.
qreal measureHeader(Layout &l) {
    // The medallion takes 58 * 1.45 = 84.1 and the gap 14, which leaves 365.9 for the texts.
    // placeHeader uses the same figures, so change them together.
    const qreal textW = kInner - (kMedallion * 1.45 + 14);
    l.kicker = PlacedText::measured(QStringLiteral("MORNING RITUAL"), kickerFont(), WFTheme::amber);
    l.title = PlacedText::measured(QStringLiteral("Good morning."), titleFont(), WFTheme::ink, textW);
    l.sub = PlacedText::measured(QStringLiteral("Before the agents take the wheel \u2014 check off what's true."),
                                 subFont(), WFTheme::inkMuted, textW);
    const qreal textsH = l.kicker.block.height + 3 + l.title.block.height + 3 + l.sub.block.height;
    return qMax(kMedallion * 1.45, textsH);
}

// Needs the block heights from measureHeader. The texts are centred as a group, so they sit level
// with the medallion when they are the shorter of the two.
void placeHeader(Layout &l, qreal x0, qreal y, qreal headerH) {
    const qreal medal = kMedallion * 1.45;
    l.medal = QPointF(x0 + medal / 2, y + headerH / 2);
    const qreal textsH = l.kicker.block.height + 3 + l.title.block.height + 3 + l.sub.block.height;
    const qreal textX = x0 + medal + 14;
    qreal ty = y + (headerH - textsH) / 2;
    l.kicker.at = QPointF(textX, ty);
    ty += l.kicker.block.height + 3;
    l.title.at = QPointF(textX, ty);
    ty += l.title.block.height + 3;
    l.sub.at = QPointF(textX, ty);
}

// Reads l.progress, which must be filled in first. The line, the gap of 6 and the bar of 6 add up
// to the progressH that layout() reserves.
void placeProgress(Layout &l, qreal x0, qreal y) {
    const Progress &prog = l.progress;
    const qreal lineH = progressLine();
    l.count = PlacedText::measured(countText(prog), countFont(), prog.allSet() ? WFTheme::mint : WFTheme::inkMuted);
    l.count.at = QPointF(x0, y + (lineH - l.count.block.height) / 2);
    l.percent = QString::number(prog.percent) + QLatin1Char('%');
    l.percentFont = percentFont();
    l.percentColor = prog.allSet() ? WFTheme::mint : WFTheme::amber;
    // Measured with digits in equal cells because it is painted that way; a plain text width could
    // leave the percentage off the bar's right end.
    const qreal pw = WFText::tabularWidth(l.percent, l.percentFont);
    l.percentAt = QPointF(x0 + kInner - pw, y + (lineH - QFontMetricsF(l.percentFont).height()) / 2);
    l.bar = QRectF(x0, y + lineH + 6, kInner, 6);
}

// The rows, scrolled, and their buttons: a row's whole rectangle within the list, or
// a line at the list's edge while it is scrolled out of view.
void placeRows(Layout &l, const Facts &f, qreal x0) {
    const qreal rh = rowHeight();
    // Starts above the list by the scrolled distance: with the list at 300 and a scroll of 60, the
    // first row lies at 240.
    qreal ry = l.list.top() - l.scroll;
    for (int i = 0; i < f.checklist.size(); ++i, ry += rh + kRowSpacing) {
        Layout::Row row;
        row.rect = QRectF(x0, ry, kInner, rh);
        row.ticked = f.checks.contains(i);
        row.circle = QPointF(row.rect.left() + 14 + 11, row.rect.center().y());
        const qreal tx = row.rect.left() + 14 + 22 + 12;
        const qreal tw = row.rect.right() - 14 - tx;
        row.text = PlacedText::measured(f.checklist[i], itemFont(),
                                        row.ticked ? WFTheme::alpha(WFTheme::inkMuted, 0.68) : WFTheme::ink, tw, 1);
        row.text.at = QPointF(tx, row.rect.center().y() - row.text.block.height / 2);
        QRectF hit = row.rect.intersected(l.list);
        if (hit.isEmpty())
            hit = QRectF(row.rect.left(), row.rect.bottom() <= l.list.top() ? l.list.top() : l.list.bottom(),
                         row.rect.width(), 0);
        // Each row gets a button, in view or not. The screen reads the index back from both the
        // name and the argument, so both must stay the row's position in l.rows.
        l.buttons << PaintedButton{.name = QStringLiteral("row%1").arg(i),
                                   .rect = hit,
                                   .action = toggleRow,
                                   .arg = QString::number(i),
                                   .accessibleName = f.checklist[i],
                                   .radius = 13};
        l.rows << row;
    }
}

// Sets either the focus line or the field, not both. An empty field rectangle is what tells the
// screen to hide the input.
void placeFocus(Layout &l, const Facts &f, qreal x0, qreal y) {
    const qreal focusH = focusHeight();
    l.focusBox = QRectF(x0, y, kInner, focusH);
    const QSizeF ic = WFSymbol::extent(QStringLiteral("star.fill"), 12);
    l.star = QPointF(l.focusBox.left() + 13 + ic.width() / 2, l.focusBox.center().y());
    const qreal fx = l.focusBox.left() + 13 + ic.width() + 9;
    const qreal fw = l.focusBox.right() - 13 - fx;
    if (f.topFocus) {
        PlacedText t =
            PlacedText::measured(QStringLiteral("Top focus: ") + *f.topFocus, focusFont(), WFTheme::ink, fw, 1);
        t.at = QPointF(fx, l.focusBox.center().y() - t.block.height / 2);
        l.focusLine = t;
    } else {
        // Rounded to whole pixels because it becomes a child widget's geometry. The inset of 6
        // above and below keeps it inside the painted box.
        l.field = QRect(qRound(fx), qRound(l.focusBox.top() + 6), qRound(fw), qRound(focusH - 12));
    }
}

// The footer's styles and height, by the row it offers.
qreal measureFooter(Layout &l, const Facts &f) {
    // Depends on l.progress, so layout() works out the progress before measuring the footer.
    l.footer = footer(f.peek, l.progress.left);
    if (l.footer == Footer::needLaptopOrSkip) {
        const BigButtonStyle laptop{QStringLiteral("Need Laptop 5m"), QStringLiteral("laptopcomputer"), WFTheme::mint,
                                    false, true};
        // The rectangle carries only the size for now; placeFooter moves it to its place.
        l.bigButtons = {{QRectF(QPointF(), BigButton::capsuleSize(laptop)), laptop}};
        return qMax(BigButton::capsuleSize(laptop).height(), HoldToUnlock::height);
    }
    const BigButtonStyle main =
        l.footer == Footer::peek
            ? BigButtonStyle{peekButtonTitle(*f.peek), QStringLiteral("checkmark"), WFTheme::mint, true, false}
            : BigButtonStyle{QStringLiteral("Start Workday"), QStringLiteral("arrow.right"), WFTheme::mint, true, false};
    l.bigButtons = {{QRectF(QPointF(), BigButton::capsuleSize(main)), main}};
    return BigButton::capsuleSize(main).height();
}

// Needs the footer kind and the one big button that measureFooter stored.
void placeFooter(Layout &l, const Facts &f, qreal x0, qreal y, qreal footerH) {
    Layout::Button &b = l.bigButtons.first();
    const QSizeF s = b.rect.size();
    if (l.footer == Footer::needLaptopOrSkip) {
        b.rect = QRectF(QPointF(x0, y + (footerH - s.height()) / 2), s);
        l.buttons << PaintedButton{.name = QStringLiteral("needLaptop"),
                                   .rect = b.rect,
                                   .action = needLaptop,
                                   .accessibleName = b.style.title};
        // Ends at the card's inner right edge. In the other footers it stays empty, which keeps
        // the hold widget hidden.
        l.hold = QRect(QPoint(qRound(x0 + kInner - HoldToUnlock::fullWidth), qRound(y + (footerH - HoldToUnlock::height) / 2)),
                       QSize(int(HoldToUnlock::fullWidth), int(HoldToUnlock::height)));
        return;
    }
    if (l.footer == Footer::startWorkday) {
        b.rect = QRectF(QPointF(x0 + (kInner - s.width()) / 2, y), s);
        l.buttons << PaintedButton{.name = QStringLiteral("startWorkday"),
                                   .rect = b.rect,
                                   .action = startWorkday,
                                   .accessibleName = b.style.title};
        return;
    }
    b.rect = QRectF(QPointF(x0 + kInner - s.width(), y), s);
    // The status may use what lies left of the button less a gap of 8, on two lines at most.
    const QString status = peekStatus(*f.peek, l.progress.left);
    if (!status.isEmpty()) {
        const bool preview = *f.peek == MorningPeek::preview;
        PlacedText t = PlacedText::measured(
            status, preview ? WFFont::rounded(12.5) : WFFont::rounded(13, WFFont::Semibold),
            preview ? WFTheme::inkMuted : WFTheme::amber, b.rect.left() - 8 - x0, 2);
        t.at = QPointF(x0, y + (footerH - t.block.height) / 2);
        l.status = t;
    }
    l.buttons << PaintedButton{
        .name = QStringLiteral("closePeek"), .rect = b.rect, .action = closePeek, .accessibleName = b.style.title};
}

// Geometry is set even when the card is too narrow to show; briefShown decides that. A window 1080
// high gives a height of 740 starting at 170, and one 700 high gives 636 starting at 32. The
// shadow margins are added last, outside those figures.
void placeBrief(Layout &l) {
    const qreal briefW = briefCardWidth(l.size.width());
    const qreal briefH = qMax<qreal>(0, qMin<qreal>(740, l.size.height() - 2 * kOuterV));
    l.brief = QRect(qRound(cardLeft(l.size.width()) + cardWidth + kGap), qRound((l.size.height() - briefH) / 2),
                    qRound(briefW), qRound(briefH))
                  .marginsAdded(BriefingView::shadowMargins());
    l.briefShown = briefFits(briefW);
}
}  // namespace

Layout layout(const Facts &f, const QSizeF &size, qreal scroll) {
    Layout l;
    l.size = size;
    l.progress = progress(f.checklist, f.checks);
    const qreal headerH = measureHeader(l);
    const qreal progressH = progressLine() + 6 + 6;
    const qreal rh = rowHeight();
    const qsizetype n = f.checklist.size();
    // n rows have n - 1 gaps: seven rows of 44 take 7 * 44 + 6 * 7 = 350, which is
    // checklistMaxHeight.
    l.listContent = n == 0 ? 0 : n * rh + (n - 1) * kRowSpacing;
    const qreal focusH = focusHeight();
    const qreal footerH = measureFooter(l, f);

    // The list gives up height first when the card does not fit the screen; it scrolls.
    const qreal fixedH = 2 * kPad + headerH + progressH + focusH + footerH + 4 * kSpacing;
    const qreal room = size.height() - 2 * kOuterV - fixedH;
    // The smallest of the three limits wins, but not below one row: with rows of 44 and 350 of
    // content, a room of 200 gives 200 and a room of -30 gives 44. An empty checklist gives 0.
    const qreal listH = qMax<qreal>(qMin(rh, l.listContent), std::min({checklistMaxHeight, l.listContent, room}));
    // Clamped again on each layout, so a shorter checklist or a taller window cannot leave the
    // list scrolled past its end.
    l.scroll = qBound<qreal>(0, scroll, qMax<qreal>(0, l.listContent - listH));
    const qreal cardH = fixedH + listH;
    // Centred; when it does not fit, the footer at the bottom stays whole.
    const qreal top = cardH <= size.height() - 16 ? (size.height() - cardH) / 2 : size.height() - 8 - cardH;
    // The two formulas for the top meet at a margin of 8. A card 1200 high on a screen of 1000
    // starts at -208, so the header is what goes out of view.
    l.card = QRectF(cardLeft(size.width()), top, cardWidth, cardH);

    const qreal x0 = l.card.left() + kPad;
    qreal y = l.card.top() + kPad;
    placeHeader(l, x0, y, headerH);
    y += headerH + kSpacing;
    placeProgress(l, x0, y);
    y += progressH + kSpacing;
    l.list = QRectF(x0, y, kInner, listH);
    placeRows(l, f, x0);
    y += listH + kSpacing;
    placeFocus(l, f, x0, y);
    y += focusH + kSpacing;
    placeFooter(l, f, x0, y, footerH);
    placeBrief(l);
    return l;
}

// A row outside the list leaves the scroll as it is. With 200 in view and no scroll, a row at 255
// and 44 high ends at 299, so the result is 99.
qreal scrollToShow(const Layout &l, int row) {
    if (row < 0 || row >= l.rows.size()) return l.scroll;
    const QRectF r = l.rows[row].rect;
    const qreal top = r.top() + l.scroll - l.list.top();  // in the list's content
    qreal scroll = l.scroll;
    if (top < scroll) scroll = top;
    // layout() keeps the list at least one row high, so this cannot undo the upward move above.
    if (top + r.height() > scroll + l.list.height()) scroll = top + r.height() - l.list.height();
    return qBound<qreal>(0, scroll, qMax<qreal>(0, l.listContent - l.list.height()));
}

QFont focusFieldFont() { return fieldFont(); }
}  // namespace Morning
