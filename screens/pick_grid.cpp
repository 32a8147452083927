/*
 * Lets the user browse activities by category and start one, in a widget that paints its own
 * controls. A change of list, chip or size runs relayout(), which gathers facts(), feeds them to
 * the static layout() and ends in scrolled(). That step bounds the two offsets, rebuilds the
 * clickable rectangles from them and asks for a repaint. Chips and tiles are stored unscrolled, so
 * the painters and buttonsFor() must subtract the same offsets, or clicks would land beside what
 * is drawn. Clicks come back through act(), keyboard focus through reveal().
 */
#include "screens/pick_grid.h"

#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/pretty.h"
#include "kit/theme.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "ports/app_actions.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QWheelEvent>

namespace {
const double kWidth = 1080, kGridH = 580, kTileW = 350, kTileH = 84, kGap = 14;
const QString kKicker = QStringLiteral("CHOOSE YOUR BREAK");
const QString kTitle = QStringLiteral("What needs your attention off-screen?");

// The chosen chip is set bolder, so a choice can change its width and shift the chips after it;
// that is why setCategory() lays out again instead of just repainting.
QFont chipFont(bool on) { return on ? WFFont::rounded(13, WFFont::Bold) : WFFont::rounded(13, WFFont::Medium); }

QString chipLabel(const QString &key, qsizetype total) {
    return key == QLatin1String("all") ? QStringLiteral("All (%1)").arg(total) : pretty(key);
}

// The chips in a row from `left`, before any scroll.
QList<PickGrid::Chip> layOutChips(const PickGrid::Facts &f, const QStringList &keys, double left, double y, double h) {
    QList<PickGrid::Chip> out;
    double x = left;
    for (const QString &key : keys) {
        PickGrid::Chip c;
        c.key = key;
        c.selected = key == f.category;
        c.dot = key != QLatin1String("all");
        c.tint = f.tints.value(key);
        c.label = WFText::prepare(chipLabel(key, f.all.size()), chipFont(c.selected));
        // Padding of 14 on both sides, plus 13 for the 7-wide dot and its gap of 6: a 50-wide
        // label makes a 91-wide chip, or 78 without the dot. textAt below and the dot in
        // paintChips() count on the same numbers.
        const double w = 14 + (c.dot ? 7 + 6 : 0) + c.label.block.width + 14;
        c.rect = QRectF(x, y, w, h);
        c.textAt = QPointF(c.rect.left() + 14 + (c.dot ? 13 : 0), c.rect.center().y() - c.label.block.height / 2);
        out << c;
        x += w + 8;
    }
    return out;
}

// One tile: the glyph and the text column are top-aligned with each other and centred
// together in the tile's height.
PickGrid::Tile layOutTile(const Activity &a, const QColor &tint, const QRectF &rect) {
    static const QFont nameFont = WFFont::rounded(15.5, WFFont::Bold), howFont = WFFont::rounded(12);
    PickGrid::Tile t;
    t.id = a.id;
    t.emoji = a.emoji;
    t.rect = rect;
    t.tint = tint;
    // The text starts at 73, past the margin of 14, the glyph of 46 and a gap of 13, so a 350-wide
    // tile leaves it 350 - 14 - 73 = 263.
    const double tx = 14 + 46 + 13;
    t.textWidth = rect.width() - 14 - tx;
    t.name = WFText::prepare(a.name, nameFont, t.textWidth, 1);
    t.how = WFText::prepare(a.how, howFont, t.textWidth, 2);
    // The glyph's 46 is the least height: short texts give a top of 42 - 23 = 19 in an 84-high
    // tile, while a name of 20 over a text of 32 makes 56 and moves both columns up to 14.
    const double contentH = qMax(46.0, t.name.block.height + 4 + t.how.block.height);
    const double top = rect.height() / 2 - contentH / 2;
    t.glyph = QRectF(14, top, 46, 46);
    t.nameAt = QPointF(tx, top);
    t.howAt = QPointF(tx, top + t.name.block.height + 4);
    return t;
}
}  // namespace

PickGrid::PickGrid(const Brain &b, AppActions &app, std::function<void()> leave, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), leave_(std::move(leave)), buttons_(this, [this](const PaintedButton &pb) {
          act(pb);
      }) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&buttons_, &PaintedButtons::focusMoved, this, [this](const QString &name) { reveal(name); });
    // The list shows the catalog and the extra wheel activities; nothing else the model announces.
    for (auto signal : {&Brain::catalogChanged, &Brain::injectedActivitiesChanged})
        connect(&b_, signal, this, [this] { relayout(); });
    // Gives the first paint a layout to draw; resizeEvent() replaces it when the size changes.
    relayout();
}

// An injected activity gives way to a listed catalog entry with the same id. The catalog is walked
// first to collect those ids, although its activities end up last in the result.
QList<Activity> PickGrid::activities() const {
    QList<Activity> listed;
    QSet<QString> ids;
    for (const Activity &a : b_.catalog().activities) {
        if (a.off.value_or(false) || a.afterDay.value_or(false)) continue;
        listed << a;
        ids.insert(a.id);
    }
    QList<Activity> out;
    for (const Activity &a : b_.injectedActivities())
        if (!ids.contains(a.id)) out << a;
    return out + listed;
}

QStringList PickGrid::chips() const { return chipsOf(activities()); }

QList<Activity> PickGrid::filtered() const { return filter(activities()); }

QStringList PickGrid::chipsOf(const QList<Activity> &all) {
    QStringList cats;
    for (const Activity &a : all)
        if (!cats.contains(a.category)) cats << a.category;
    cats.sort();
    return QStringList{QStringLiteral("all")} + cats;
}

QList<Activity> PickGrid::filter(const QList<Activity> &all) const {
    if (category_ == QLatin1String("all")) return all;
    QList<Activity> out;
    for (const Activity &a : all)
        if (a.category == category_) out << a;
    return out;
}

void PickGrid::setCategory(const QString &key) {
    category_ = key;
    gridScroll_ = 0;  // even the chip already chosen takes the grid back to the top
    relayout();
}

void PickGrid::pick(const Activity &a) {
    if (leave_) leave_();
    app_.dayEditor().pickActivity(a);
    app_.goBreak();
}

// The action tells the kind of button, and arg carries the category key or the activity id. A tile
// is looked up in facts_, the list the current layout was made from; an id not found there does
// nothing.
void PickGrid::act(const PaintedButton &b) {
    switch (Action(b.action)) {
        case back:
            if (leave_) leave_();
            break;
        case chooseChip:
            setCategory(b.arg);
            break;
        case pickTile:
            for (const Activity &a : facts_.all)
                if (a.id == b.arg) return pick(a);
            break;
    }
}

// Copies what the layout needs from the model and the chosen chip, so that layout() can be static
// and depend on its arguments alone.
PickGrid::Facts PickGrid::facts() const {
    Facts f;
    f.all = activities();
    f.category = category_;
    // One tint lookup per category.
    for (const Activity &a : f.all)
        if (!f.tints.contains(a.category)) f.tints.insert(a.category, fromModel(b_.tint(a.category)));
    return f;
}

PickGrid::Layout PickGrid::layout(const Facts &f, const QSizeF &size) {
    Layout l;
    l.size = size;
    const QFont kickerFont = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.4);
    const QFont titleFont = WFFont::rounded(34, WFFont::Black);
    l.backStyle = {QStringLiteral("Back to Wheel"), QStringLiteral("arrow.uturn.backward"), WFTheme::mint, false, true};
    const QSizeF bs = BigButton::capsuleSize(l.backStyle);
    l.kicker = WFText::prepare(kKicker, kickerFont);
    l.titleWidth = kWidth - bs.width() - 8;
    l.title = WFText::prepare(kTitle, titleFont, l.titleWidth, 1);
    const double textH = l.kicker.block.height + 4 + l.title.block.height;
    const double headerH = qMax(textH, bs.height());
    const double chipH = 8 + QFontMetricsF(chipFont(true)).height() + 8;
    const double total = headerH + 22 + chipH + 22 + kGridH;
    const double left = size.width() / 2.0 - kWidth / 2;
    // Centred vertically, but never above 36: with a total of 720, a height of 1080 gives 180,
    // while a height of 700 would give -10 and so starts at 36, with the end of the grid past the
    // bottom edge.
    double y = qMax(36.0, size.height() / 2.0 - total / 2);

    // The texts and the back button are each centred in the header, which is as high as the taller
    // of the two.
    l.kickerAt = QPointF(left, y + (headerH - textH) / 2);
    l.titleAt = l.kickerAt + QPointF(0, l.kicker.block.height + 4);
    l.back = QRectF(left + kWidth - bs.width(), y + (headerH - bs.height()) / 2, bs.width(), bs.height());
    y += headerH + 22;
    l.chipRow = QRectF(left, y, kWidth, chipH);
    QList<Activity> shown;
    for (const Activity &a : f.all)
        if (f.category == QLatin1String("all") || a.category == f.category) shown << a;
    l.chips = layOutChips(f, chipsOf(f.all), left, y, chipH);
    if (!l.chips.isEmpty()) l.chipMax = qMax(0.0, l.chips.last().rect.right() - l.chipRow.right());
    y += chipH + 22;
    l.grid = QRectF(left, y, kWidth, kGridH);
    for (int i = 0; i < shown.size(); ++i) {
        // Rows of three, filled from the left: index 4 lands in row 1, column 1, which is 364
        // right of the edge and 4 + 98 below the grid's top.
        const int row = i / 3, col = i % 3;
        const QRectF r(left + col * (kTileW + kGap), y + 4 + row * (kTileH + kGap), kTileW, kTileH);
        l.tiles << layOutTile(shown[i], f.tints.value(shown[i].category), r);
    }
    const int rows = int((shown.size() + 2) / 3);
    // The first 4 is the offset of the top row, the last 4 the same room below. 20 tiles need (20
    // + 2) / 3 = 7 rows, so 4 + 588 + 84 + 4 - 580 leaves 100 to scroll; up to 15 tiles fit and
    // give 0. The inner qMax keeps an empty list from counting a negative gap.
    l.gridMax = qMax(0.0, 4 + rows * kTileH + qMax(0, rows - 1) * kGap + 4 - kGridH);
    return l;
}

// Each rectangle is cut to its scrolling area, and one scrolled wholly out gets no button at all.
// Focus cannot move to a button that is not there, which is why reveal() keeps part of the
// neighbours in view.
QList<PaintedButton> PickGrid::buttonsFor(const Layout &l, qreal gridScroll, qreal chipScroll) {
    QList<PaintedButton> out{PaintedButton{
        .name = QStringLiteral("back"), .rect = l.back, .action = back, .accessibleName = l.backStyle.title}};
    for (const Chip &c : l.chips) {
        const QRectF hit = c.rect.translated(-chipScroll, 0).intersected(l.chipRow);
        if (!hit.isEmpty())
            out << PaintedButton{.name = QStringLiteral("chip:") + c.key,
                                 .rect = hit,
                                 .action = chooseChip,
                                 .arg = c.key,
                                 .accessibleName = c.label.lines.value(0)};
    }
    for (const Tile &t : l.tiles) {
        const QRectF hit = t.rect.translated(0, -gridScroll).intersected(l.grid);
        if (!hit.isEmpty())
            out << PaintedButton{.name = QStringLiteral("tile:") + t.id,
                                 .rect = hit,
                                 .action = pickTile,
                                 .arg = t.id,
                                 .accessibleName = t.name.lines.value(0),
                                 .radius = 16};
    }
    return out;
}

// ---- laying out and scrolling -------------------------------------------------------------

void PickGrid::relayout() {
    // The order matters: the layout is made from the fresh facts, and scrolled() needs the new
    // gridMax and chipMax to pull back an offset that a shorter list no longer allows.
    facts_ = facts();
    layout_ = layout(facts_, size());
    scrolled();
}

// A change of either offset has to end here. Callers may leave it out of range, and the buttons
// must move together with the drawing.
void PickGrid::scrolled() {
    gridScroll_ = qBound(0.0, gridScroll_, layout_.gridMax);
    chipScroll_ = qBound(0.0, chipScroll_, layout_.chipMax);
    buttons_.set(buttonsFor(layout_, gridScroll_, chipScroll_));
    update();
}

void PickGrid::resizeEvent(QResizeEvent *) { relayout(); }

void PickGrid::wheelEvent(QWheelEvent *e) {
    const QPointF pos = e->position();
    // Without a pixel delta the wheel's angle is used, halved: a usual notch of 120 moves 60
    // pixels.
    const QPoint d = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
    if (layout_.grid.contains(pos)) {
        gridScroll_ -= d.y();
        scrolled();
    } else if (layout_.chipRow.contains(pos)) {
        // A plain wheel has no sideways delta, so its vertical one moves the chips.
        chipScroll_ -= d.x() ? d.x() : d.y();
        scrolled();
    }
}

// The keyboard came to a chip or a tile: it shows whole, and so does a little of its
// neighbours on either side, so that the next Tab finds them.
void PickGrid::reveal(const QString &button) {
    const double peek = 24;
    if (button.startsWith(QLatin1String("tile:"))) {
        for (const Tile &t : std::as_const(layout_.tiles)) {
            if (QStringLiteral("tile:") + t.id != button) continue;
            // The wanted span is the tile plus 14 + 24 = 38 on both sides. A tile in the seventh
            // row ends at 676, so the span ends at 714 and asks for an offset of 134; with seven
            // rows scrolled() cuts that to 100. For the first row the span starts at -34, which
            // becomes 0.
            const double top = t.rect.top() - layout_.grid.top() - kGap - peek;
            const double bottom = t.rect.bottom() - layout_.grid.top() + kGap + peek;
            if (top < gridScroll_) gridScroll_ = top;
            if (bottom > gridScroll_ + kGridH) gridScroll_ = bottom - kGridH;
        }
    } else if (button.startsWith(QLatin1String("chip:"))) {
        for (const Chip &c : std::as_const(layout_.chips)) {
            if (QStringLiteral("chip:") + c.key != button) continue;
            const double from = c.rect.left() - layout_.chipRow.left() - 8 - peek;
            const double to = c.rect.right() - layout_.chipRow.left() + 8 + peek;
            if (from < chipScroll_) chipScroll_ = from;
            if (to > chipScroll_ + kWidth) chipScroll_ = to - kWidth;
        }
    } else {
        return;
    }
    scrolled();
}

// ---- painting -----------------------------------------------------------------------------

void PickGrid::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHeader(p);
    paintChips(p);
    paintTiles(p);
    buttons_.paintFocus(p);
}

void PickGrid::paintHeader(QPainter &p) const {
    WFText::draw(p, layout_.kickerAt, 0, layout_.kicker, WFTheme::mint);
    WFText::draw(p, layout_.titleAt, layout_.titleWidth, layout_.title, WFTheme::ink);
    BigButton::paint(p, layout_.back, layout_.backStyle);
}

void PickGrid::paintChips(QPainter &p) const {
    p.save();
    p.setClipRect(layout_.chipRow.adjusted(0, -2, 0, 2));
    for (const Chip &c : layout_.chips) {
        const QRectF r = c.rect.translated(-chipScroll_, 0);
        const qreal h = r.height();
        QPainterPath cap;
        cap.addRoundedRect(r, h / 2, h / 2);
        p.fillPath(cap, WFTheme::white(c.selected ? 0.16 : 0.05));
        p.setPen(QPen(WFTheme::white(c.selected ? 0.24 : 0.08), 1));
        // Set anew for each chip, because the previous chip's dot leaves its colour in the brush
        // and would fill this outline.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), h / 2 - 0.5, h / 2 - 0.5);
        if (c.dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.tint);
            p.drawEllipse(QPointF(r.left() + 14 + 3.5, r.center().y()), 3.5, 3.5);
        }
        WFText::draw(p, c.textAt - QPointF(chipScroll_, 0), 0, c.label, c.selected ? WFTheme::ink : WFTheme::inkMuted);
    }
    p.restore();
}

void PickGrid::paintTiles(QPainter &p) const {
    p.save();
    p.setClipRect(layout_.grid);
    for (const Tile &t : layout_.tiles) {
        const QRectF r = t.rect.translated(0, -gridScroll_);
        if (!r.intersects(layout_.grid)) continue;
        QPainterPath tile;
        tile.addRoundedRect(r, 16, 16);
        p.fillPath(tile, WFTheme::surface);
        p.setPen(QPen(QBrush(WFTheme::borderGradient(r)), 1));
        // Holds for the glyph's outline too; a filled one would cover the face painted just before
        // it.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
        // Glyph and texts are placed from the tile's corner, so the scroll already in r carries
        // them along.
        const QRectF glyph = t.glyph.translated(r.topLeft());
        QPainterPath gp;
        gp.addRoundedRect(glyph, 12, 12);
        p.fillPath(gp, WFTheme::alpha(t.tint, 0.16));
        p.setPen(QPen(WFTheme::alpha(t.tint, 0.35), 1));
        p.drawRoundedRect(glyph.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        WFActivityGlyphText::paint(p, glyph, t.emoji, 25);
        WFText::draw(p, r.topLeft() + t.nameAt, t.textWidth, t.name, WFTheme::ink);
        WFText::draw(p, r.topLeft() + t.howAt, t.textWidth, t.how, WFTheme::inkMuted);
    }
    p.restore();
}
