/*
 * Draws the screen of a running break and keeps its countdown moving. What stays the same between
 * seconds goes from facts() through the static layout() into layout_; relayout() then redraws the
 * still dial picture and calls tick(). tick() reads the clock, renders the ring, repaints just the
 * area that changed and sets a one-shot timer for the next change of the digits. paintEvent()
 * works from the stored layout, images and time text, so these have to be current before a
 * repaint. Button presses and the finished hold go to AppActions, and model changes come back as
 * Brain signals.
 */
#include "screens/break_dial.h"

#include "engine/records.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "model/brain.h"
#include "ports/app_actions.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {
// The dial is laid out at its full side of 340 and shrunk as a whole by the layout's scale; the
// rows around it keep their size.
const double kMargin = 24, kFullGap = 24, kFullDial = 340, kRing = 288, kLine = 11;
const QString kWatch = QStringLiteral("applewatch.radiowaves.left.and.right");

QFont pillFont() { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.5); }
QFont titleFont() { return WFFont::rounded(42, WFFont::Black); }
QFont howFont() { return WFFont::rounded(19); }
QFont reminderFont() { return WFFont::rounded(14, WFFont::Medium); }
QFont householdFont() { return WFFont::rounded(15, WFFont::Semibold); }
QFont timeFont() { return WFFont::rounded(74, WFFont::Black); }

// How the column fits the screen: the lines the title and how text keep, the gap and
// the dial's side, and the column's height with them.
struct Fit {
    int titleLines = 0, howLines = 0;
    double gap = kFullGap, dialSide = kFullDial, total = 0;
};

// The column keeps a margin of 24 above and below, so that the ways out stay whole on
// screen. When it does not fit, the how text gives up lines first (down to one, elided),
// then the gaps (down to half), the title (down to one line), the how text's last line,
// the dial's size (down to half) and last the margins.
Fit fitColumn(const BreakDial::Facts &f, double textW, double height, double fixedH, int gaps) {
    Fit fit;
    const double howLineH = QFontMetricsF(howFont()).height(), titleLineH = QFontMetricsF(titleFont()).height();
    // The how text wraps at 680 and the title at textW, the same widths layout() prepares them
    // with. Other widths here would make the line counts disagree with the drawn text.
    fit.howLines = f.how.isEmpty() ? 0 : WFText::measure(f.how, howFont(), 680).lines;
    fit.titleLines = WFText::measure(f.title, titleFont(), textW).lines;
    const auto columnH = [&] {
        return fixedH + fit.dialSide + fit.titleLines * titleLineH +
               (fit.howLines > 0 ? 8 + fit.howLines * howLineH : 0) + gaps * fit.gap;
    };
    const double room = height - 2 * kMargin;
    const auto over = [&] { return columnH() - room; };
    while (fit.howLines > 1 && over() > 0) --fit.howLines;
    // The excess is shared between the gaps: 20 too many over 4 gaps gives 24 - 20 / 4 = 19, while
    // 60 too many would give 9, stops at 12 and leaves 12 for the next steps to save.
    if (over() > 0) fit.gap = qMax(kFullGap / 2, kFullGap - over() / gaps);
    while (fit.titleLines > 1 && over() > 0) --fit.titleLines;
    if (fit.howLines > 0 && over() > 0) fit.howLines = 0;
    // With 100 still too many the side becomes 240. It stops at 170, so the total may stay above
    // the room and layout() has to place a column that does not fit.
    if (over() > 0) fit.dialSide = qMax(kFullDial / 2, kFullDial - over());
    fit.total = columnH();
    return fit;
}

// The line shrinks with the dial, to 5.5 at half size, because the ring is rendered at its final
// size and not scaled when painted.
WFDialArc::Look ringLook(qreal scale, const QColor &tint) {
    // Colours run clockwise from the top: mint 0.45, the tint, mint.
    return {kLine * scale,
            WFTheme::white(0.07),
            {{0, WFTheme::alpha(WFTheme::mint, 0.45)}, {0.5, tint}, {1, WFTheme::mint}}};
}
}  // namespace

BreakDial::BreakDial(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      buttons_(
          this, [this](const PaintedButton &pb) { act(pb); }, &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The hold has to exist before the relayout() at the end, which sets its geometry.
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.unlock(); }, QStringLiteral("Hold 3s for emergency unlock"), this);
    buttons_.includeChild(hold_);
    // Single shot, because the wait differs from one change of the digits to the next: tick()
    // works it out and starts the timer again. Precise, as a coarse timer may be off by up to 5%.
    next_.setSingleShot(true);
    next_.setTimerType(Qt::PreciseTimer);
    connect(&next_, &QTimer::timeout, this, [this] { tick(); });
    // The countdown follows the end and the length; the rest of the screen what it shows.
    for (auto signal : {&Brain::endAtChanged, &Brain::activeBreakMinChanged})
        connect(&b_, signal, this, [this] { tick(); });
    for (auto signal : {&Brain::actChanged, &Brain::dingNoteChanged, &Brain::houseLiveChanged, &Brain::catalogChanged,
                        &Brain::eventIDChanged})
        connect(&b_, signal, this, [this] { relayout(); });
    relayout();
}

void BreakDial::act(const PaintedButton &b) {
    switch (Action(b.action)) {
        case finishEarly:
            app_.finishEarly();
            break;
        case extendBreak:
            app_.extendBreak();
            break;
    }
}

QString BreakDial::pillText(bool inCalendar) {
    return inCalendar ? QStringLiteral("OFF-SCREEN BREAK \u00b7 IN YOUR CALENDAR") : QStringLiteral("OFF-SCREEN BREAK");
}

BreakDial::Facts BreakDial::facts() const {
    Facts f;
    const auto &act = b_.act();
    f.emoji = act ? act->emoji : QStringLiteral("🌿");
    f.title = act ? act->name : QStringLiteral("Break");
    f.how = act ? act->how : QString();
    f.tint = act ? fromModel(b_.tint(act->category)) : WFTheme::mint;
    const QString note = b_.dingNote();
    f.showReminder = !note.isEmpty();
    // The sign is taken out because the row draws the watch symbol itself. showReminder looks at
    // the whole note, so the row stays even when no text is left.
    f.reminder = QString(note).remove(QStringLiteral("\u231a "));
    if (act && Engine::isRoom(*act) && !b_.houseLive().isEmpty()) {
        const auto &first = b_.houseLive().first();
        f.household = QStringLiteral("🧹 ") + first.who + QStringLiteral(" is tackling ") + first.room.toLower() +
                      QStringLiteral(" right now \u2014 divide and conquer.");
    }
    f.inCalendar = b_.eventID().has_value();
    return f;
}

BreakDial::Countdown BreakDial::countdown(const QDateTime &now) const {
    Countdown c;
    const QDateTime end = b_.endAt();
    // A missing end, or one already past, counts as zero seconds left.
    c.remaining = end.isValid() ? qMax(0.0, now.msecsTo(end) / 1000.0) : 0.0;
    const double length = b_.effectiveBreakLen();
    // Lengths under a minute count as 60 s, which also rules out a division by zero. With 150 s
    // left of 300 the ring shows 0.5; with 3 s left, 0.01 is raised to 0.02, so a stub remains to
    // the end.
    const double denominator = length >= 60 ? length : 60;
    c.progress = qBound(0.02, c.remaining / denominator, 1.0);
    c.time = AppActions::fmt(c.remaining);
    return c;
}

BreakDial::Readout BreakDial::readout(const QDateTime &now) const {
    Readout r;
    static_cast<Facts &>(r) = facts();
    static_cast<Countdown &>(r) = countdown(now);
    return r;
}

// Prepares the texts and sums the heights that cannot shrink, lets fitColumn() decide on the rest,
// then walks y down the rows. The sum and the walk have to name the same rows and paddings, or the
// column no longer ends where fit.total says.
BreakDial::Layout BreakDial::layout(const Facts &f, const QSizeF &size) {
    Layout l;
    l.size = size;
    const double cx = size.width() / 2;
    l.textWidth = qMax(100.0, size.width() - 80);
    l.pillText = WFText::prepare(pillText(f.inCalendar), pillFont());
    const double pillW = 14 + 7 + 7 + l.pillText.block.width + 14, pillH = qMax(7.0, l.pillText.block.height) + 14;
    if (f.showReminder) l.reminder = WFText::prepare(f.reminder, reminderFont());
    const double reminderH = qMax(l.reminder.block.height, 16.0);
    if (!f.household.isEmpty()) l.household = WFText::prepare(f.household, householdFont(), l.textWidth);
    const BigButtonStyle early{QStringLiteral("Done Early"), QStringLiteral("checkmark"), WFTheme::mint, false, false};
    const BigButtonStyle more{QStringLiteral("10 More Min"), QStringLiteral("plus"), WFTheme::mint, false, false};
    const QSizeF es = BigButton::capsuleSize(early), ms = BigButton::capsuleSize(more);
    const double rowH = qMax(es.height(), ms.height()), rowW = es.width() + 14 + ms.width();

    // The dial and the title block are counted apart, as they can shrink. Three fixed rows and
    // these two make five rows with four gaps, hence size() + 1 below.
    QList<double> fixed{pillH, 4 + rowH, HoldToUnlock::height};
    if (f.showReminder) fixed << reminderH;
    if (!f.household.isEmpty()) fixed << l.household.block.height;
    double fixedH = 0;
    for (double h : fixed) fixedH += h;
    const Fit fit = fitColumn(f, l.textWidth, size.height(), fixedH, int(fixed.size()) + 1);
    l.title = WFText::prepare(f.title, titleFont(), l.textWidth, fit.titleLines);
    if (fit.howLines > 0) l.how = WFText::prepare(f.how, howFont(), 680, fit.howLines);
    const double titleH = l.title.block.height + (fit.howLines > 0 ? 8 + l.how.block.height : 0);
    // The total decides where y starts: on a height of 600 a column of 560 starts at 20, and one
    // of 640 at min(-20, -40) = -40, so its last row still ends at 600.
    l.column = fit.total;
    l.gap = fit.gap;
    // Centred; taller than the screen, the ways out at the bottom stay and the pill goes first.
    double y = qMin(size.height() / 2.0 - fit.total / 2, size.height() - fit.total);

    l.pill = QRectF(cx - pillW / 2, y, pillW, pillH);
    l.pillDot = QPointF(l.pill.left() + 14 + 3.5, l.pill.center().y());
    l.pillTextAt = QPointF(l.pill.left() + 14 + 7 + 7, l.pill.center().y() - l.pillText.block.height / 2);
    y += pillH + fit.gap;
    l.centre = QPointF(cx, y + fit.dialSide / 2);
    l.scale = fit.dialSide / kFullDial;
    // The tile and the digits are centred as one block around the dial's centre in full-size
    // coordinates. Painting scales them about that same centre, so no scale is applied here.
    const double colH = 72 + 8 + QFontMetricsF(timeFont()).height();
    l.tile = QRectF(cx - 36, l.centre.y() - colH / 2, 72, 72);
    l.timeTop = l.tile.bottom() + 8;
    y += fit.dialSide + fit.gap;
    l.titleAt = QPointF(cx - l.textWidth / 2, y);
    l.howAt = QPointF(cx - 340, y + l.title.block.height + 8);
    y += titleH + fit.gap;
    if (f.showReminder) {
        l.reminderRow = true;
        const QSizeF ic = WFSymbol::extent(kWatch, 13);
        const double w = ic.width() + 7 + l.reminder.block.width;
        l.reminderSymbol = QPointF(cx - w / 2 + ic.width() / 2, y + reminderH / 2);
        l.reminderAt = QPointF(cx - w / 2 + ic.width() + 7, y + reminderH / 2 - l.reminder.block.height / 2);
        y += reminderH + fit.gap;
    }
    if (!f.household.isEmpty()) {
        l.householdAt = QPointF(cx - l.textWidth / 2, y);
        y += l.household.block.height + fit.gap;
    }
    // The same 4 that fixed counts with the button row.
    y += 4;
    const QRectF er(cx - rowW / 2, y + (rowH - es.height()) / 2, es.width(), es.height());
    const QRectF mr(er.right() + 14, y + (rowH - ms.height()) / 2, ms.width(), ms.height());
    l.buttons = {
        PaintedButton{
            .name = QStringLiteral("finishEarly"), .rect = er, .action = finishEarly, .accessibleName = early.title},
        PaintedButton{
            .name = QStringLiteral("extendBreak"), .rect = mr, .action = extendBreak, .accessibleName = more.title}};
    // In the order of the buttons, since paintEvent() pairs the two lists by index.
    l.styles = {early, more};
    y += rowH + fit.gap;
    l.hold = QRect(QPoint(qRound(cx - HoldToUnlock::fullWidth / 2), qRound(y)),
                   QSize(int(HoldToUnlock::fullWidth), int(HoldToUnlock::height)));
    return l;
}

// ---- laying out and ticking ------------------------------------------------------------

void BreakDial::relayout() {
    // The order matters: the layout needs the facts, the still picture needs both, and tick()
    // sizes the ring by the new scale and tint. Clearing time_ makes tick() take the digits as
    // changed.
    facts_ = facts();
    layout_ = layout(facts_, size());
    buttons_.set(layout_.buttons);
    if (hold_->geometry() != layout_.hold) hold_->setGeometry(layout_.hold);
    drawDialLayer();
    time_.clear();
    tick();
    update();
}

// The dial's still parts (the halo, the glyph tile), drawn once per layout: each second's
// paint then only copies them.
void BreakDial::drawDialLayer() {
    const QPointF c = layout_.centre;
    const qreal s = layout_.scale, dpr = devicePixelRatioF();
    dialArea_ = QRectF(c - QPointF(170, 170) * s, QSizeF(340, 340) * s).toAlignedRect();
    dialLayer_ = QImage(dialArea_.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    dialLayer_.setDevicePixelRatio(dpr);
    dialLayer_.fill(Qt::transparent);
    QPainter p(&dialLayer_);
    p.setRenderHint(QPainter::Antialiasing);
    // Widget coordinates are first moved into the image, then scaled around the dial's centre, so
    // the drawing below can use the layout's full-size numbers.
    p.translate(-QPointF(dialArea_.topLeft()));
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
    // The halo fades from radius 20 to 190 but the disc ends at 170, which is 150 / 170 = 0.88 of
    // the way, so a faint tint is left at its rim.
    QRadialGradient halo(c, 190, c, 20);
    halo.setColorAt(0, WFTheme::alpha(facts_.tint, 0.16));
    halo.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);  // and it stays the brush of the tile's outline, as it always was
    p.drawEllipse(c, 170, 170);
    const QRectF &tile = layout_.tile;
    QPainterPath tp;
    tp.addRoundedRect(tile, 20, 20);
    p.fillPath(tp, WFTheme::white(0.06));
    p.setPen(QPen(WFTheme::white(0.12), 1));
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);
    WFActivityGlyphText::paint(p, tile, facts_.emoji, 42);
}

void BreakDial::resizeEvent(QResizeEvent *) { relayout(); }

// tick() sets no timer while the widget is hidden, so the chain of ticks has to start again here.
void BreakDial::showEvent(QShowEvent *) { tick(); }

void BreakDial::hideEvent(QHideEvent *) { next_.stop(); }

// On whole device pixels: an image drawn at a fractional place is resampled, and a
// repaint of a part of the dial would then not match the whole dial's pixels.
QRectF BreakDial::ringImageRect() const {
    const QSizeF side = ring_.image().deviceIndependentSize();
    const qreal dpr = devicePixelRatioF();
    const QPointF at = layout_.centre - QPointF(side.width(), side.height()) / 2;
    return QRectF(QPointF(std::floor(at.x() * dpr + 0.5), std::floor(at.y() * dpr + 0.5)) / dpr, side);
}

QRectF BreakDial::timeRect() const {
    // timeTop is a full-size coordinate, so its distance from the centre is scaled here the way
    // paintDial() scales the painter. Otherwise a shrunken dial would have the wrong area
    // repainted.
    const qreal s = layout_.scale, h = QFontMetricsF(timeFont()).height();
    const QPointF c = layout_.centre;
    return QRectF(c.x() - kRing / 2 * s, c.y() + (layout_.timeTop - c.y()) * s, kRing * s, h * s)
        .adjusted(-2, -2, 2, 2);
}

void BreakDial::tick() {
    const Countdown c = countdown(clock_.now());
    const qreal dpr = devicePixelRatioF();
    // The changed part comes back in the image's device pixels; below it is divided by the ratio
    // and moved to the ring's place on the widget.
    const QRect changed = ring_.render(kRing * layout_.scale, c.progress, ringLook(layout_.scale, facts_.tint), dpr);
    // One rectangle around what changed: a paint clipped to a single rectangle only copies
    // images and draws text, where a more complex clip would fill span by span, and
    // Qt's raster engine spreads such fills over its worker threads.
    QRect dirty;
    if (!changed.isEmpty()) {
        const QPointF at = ringImageRect().topLeft() + QPointF(changed.topLeft()) / dpr;
        dirty |= QRectF(at, QSizeF(changed.size()) / dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (c.time != time_) {
        time_ = c.time;
        dirty |= timeRect().toAlignedRect();
    }
    if (!dirty.isEmpty()) update(dirty);
    // The digits change when the seconds left pass a whole second (they are rounded up).
    next_.stop();
    // With 12.25 s left the wait is 250 + 2 ms, which lands just past 12 and not just before it,
    // where the digits would not have changed yet. On a whole second the next change is 1000 ms
    // away. At zero no timer is set, and a later end starts the chain again through endAtChanged.
    if (c.remaining > 0 && isVisible()) {
        const double fraction = c.remaining - std::floor(c.remaining);
        next_.start(fraction > 0.001 ? int(std::ceil(fraction * 1000)) + 2 : 1000);
    }
}

// ---- painting ----------------------------------------------------------------------------

void BreakDial::paintEvent(QPaintEvent *e) {
    // Each second's paint covers the dial alone: the rest is left out, not just clipped.
    const QRectF dirty(e->rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (dirty.intersects(layout_.pill)) paintPill(p);
    paintDial(p);
    if (dirty.bottom() > layout_.titleAt.y()) paintTexts(p);
    for (qsizetype i = 0; i < layout_.buttons.size(); ++i)
        if (dirty.intersects(layout_.buttons[i].rect.adjusted(-16, -16, 16, 16)))
            BigButton::paint(p, layout_.buttons[i].rect, layout_.styles[i]);
    buttons_.paintFocus(p);
}

void BreakDial::paintPill(QPainter &p) const {
    const QRectF &box = layout_.pill;
    const qreal r = box.height() / 2;
    QPainterPath cap;
    cap.addRoundedRect(box, r, r);
    p.fillPath(cap, WFTheme::alpha(WFTheme::mint, 0.1));
    p.setPen(QPen(WFTheme::alpha(WFTheme::mint, 0.28), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    // The outline above needs a painter without a brush, as paintEvent() hands it over, or it
    // would be filled. The dot needs the opposite, a brush and no pen.
    p.setPen(Qt::NoPen);
    p.setBrush(WFTheme::mint);
    p.drawEllipse(layout_.pillDot, 3.5, 3.5);
    WFText::draw(p, layout_.pillTextAt, 0, layout_.pillText, WFTheme::mint);
}

void BreakDial::paintDial(QPainter &p) const {
    // Both images already have their final scale, so they are copied before the painter is scaled
    // for the digits.
    p.drawImage(dialArea_.topLeft(), dialLayer_);
    p.drawImage(ringImageRect().topLeft(), ring_.image());
    const QPointF c = layout_.centre;
    p.save();
    p.translate(c);
    p.scale(layout_.scale, layout_.scale);
    p.translate(-c);
    const double tw = WFText::tabularWidth(time_, timeFont());
    WFText::drawTabular(p, QPointF(c.x() - tw / 2, layout_.timeTop), time_, timeFont(), WFTheme::ink);
    p.restore();
}

void BreakDial::paintTexts(QPainter &p) const {
    const Layout &l = layout_;
    WFText::draw(p, l.titleAt, l.textWidth, l.title, WFTheme::ink, Qt::AlignHCenter);
    // A how text that fitColumn() gave up was not prepared and has no lines. The household text is
    // tested the same way; the reminder has its own flag, as its symbol is drawn even beside an
    // empty text.
    if (l.how.block.lines > 0) WFText::draw(p, l.howAt, 680, l.how, WFTheme::inkMuted, Qt::AlignHCenter);
    if (l.reminderRow) {
        WFSymbol::draw(p, kWatch, l.reminderSymbol, 13, WFTheme::mint);
        WFText::draw(p, l.reminderAt, 0, l.reminder, WFTheme::inkMuted);
    }
    if (l.household.block.lines > 0)
        WFText::draw(p, l.householdAt, l.textWidth, l.household, WFTheme::mint, Qt::AlignHCenter);
}
