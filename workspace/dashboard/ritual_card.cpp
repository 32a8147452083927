/*
 * Draws the morning checklist as one hand-painted card whose rows are rectangles, not child
 * widgets. Brain's signals, a header press and a show event all end in follow(), which takes a
 * fresh readout, gives the springs their new targets and lays out again. Painting, the pressable
 * areas and the height read the same kept shown_, checks_ and layout_, so these have to change
 * together, with relayout() last. A row press leaves them alone and only asks the day's editor for
 * the change; the card moves once Brain reports it.
 */
#include "workspace/dashboard/ritual_card.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "kit/check_circle.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/theme.h"
#include "workspace/dashboard/strike_through.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kPad = 16, kGap = 11, kRowGap = 4;
// The bar's fill follows the done count; the header folds and opens the list.
constexpr WFSpring::Tuning kFillSpring{0.3, 1.0}, kFoldSpring{0.22, 0.85};

QFont titleFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont subFont() { return WFFont::rounded(12, WFFont::Medium); }
QFont countFont() { return WFFont::rounded(11.5, WFFont::Bold); }
QFont itemFont() { return WFFont::rounded(13, WFFont::Medium); }

}  // namespace

RitualCard::RitualCard(const Brain &b, AppActions &app, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      buttons_(this, [this](const PaintedButton &button) { press(button); }),
      fill_(this, kFillSpring, [this] { update(layout_.track.adjusted(-1, -1, 1, 1).toAlignedRect()); }),
      fold_(this, kFoldSpring, [this] {
          // heightForWidth() follows the fold's value, so each step of this spring has the
          // parent's layout ask for the height again, not just a repaint.
          updateGeometry();
          update();
      }) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The ticks change here, on the morning screen or from the phone: each shows here.
    QObject::connect(&b_, &Brain::checksChanged, this, [this] { follow(WFChecklist::tickSpring); });
    QObject::connect(&b_, &Brain::catalogChanged, this, [this] { follow(WFChecklist::tickSpring); });
    // The first state is set with jump(), not setTarget(), so a new card starts at its fill and
    // fold instead of moving there.
    shown_ = readout();
    checks_ = b_.checks();
    ticks_.follow(checks_);
    fill_.jump(shown_.fraction);
    fold_.jump(shown_.expanded ? 1 : 0);
    relayout();
}

RitualCard::Readout RitualCard::readout() const {
    Readout r;
    r.items = b_.checklist();
    const qint64 left = b_.checksLeft();
    // The total is held at 1 or more so the division below never meets a zero. With 7 items and 4
    // left, done is 3, the fraction about 0.43 and the count "3/7"; an empty list with none left
    // reads as 1 of 1, all done.
    r.total = std::max<qint64>(1, r.items.size());
    r.done = r.total - left;
    r.fraction = double(r.done) / double(r.total);
    r.allDone = left == 0;
    r.expanded = expanded_.value_or(left > 0);
    r.count = QStringLiteral("%1/%2").arg(r.done).arg(r.total);
    // The subtitle needs both: opening a finished list takes it away, which can change the
    // header's height and so the place of everything under it.
    if (r.allDone && !r.expanded) r.subtitle = QStringLiteral("All %1 habits checked off today").arg(r.total);
    return r;
}

void RitualCard::toggleExpanded() {
    // readout() has already resolved the automatic state, so its negation is the opposite of what
    // is shown. From here on expanded_ holds a value, and ticking the last item no longer folds
    // the list.
    expanded_ = !readout().expanded;
    follow(kFoldSpring);
}

void RitualCard::follow(std::optional<WFSpring::Tuning> foldSpring) {
    const Readout r = readout();
    const QSet<int> checks = b_.checks();
    // The ticks are compared apart from the readout: swapping one item's tick for another's keeps
    // "2/7" and the other readout fields equal, yet two rows have to change.
    if (r == shown_ && checks == checks_) return;
    const bool relayoutNeeded = r != shown_;
    shown_ = r;
    checks_ = checks;
    ticks_.follow(checks);
    fill_.setTarget(r.fraction);
    fold_.setTarget(r.expanded ? 1 : 0, foldSpring);
    if (relayoutNeeded) updateGeometry();
    relayout();  // the rows' names say whether they are ticked
    update();
}

bool RitualCard::animating() const { return ticks_.moving() || fill_.moving() || fold_.moving(); }

// Walks a y cursor down from header to bar to rows. At width 340 the content is 308 wide from x
// 16, and an item's text gets 263 of it: less 9 at either side, 17 for the circle and 10 between
// circle and text.
RitualCard::Layout RitualCard::layoutOf(const Readout &r, qreal width) {
    Layout l;
    l.width = width;
    const qreal x = kPad, w = width - 2 * kPad;
    qreal y = kPad;
    const qreal titleH = QFontMetricsF(titleFont()).height();
    const qreal subH = r.subtitle.isEmpty() ? 0 : 1 + QFontMetricsF(subFont()).height();
    const qreal headH = std::max<qreal>(26, titleH + subH);
    l.header = QRectF(x, y, w, headH);
    l.emblem = QPointF(x + 13, y + headH / 2);
    const qreal ty = y + (headH - titleH - subH) / 2;
    l.title = QPointF(x + 26 + 9, ty);
    if (!r.subtitle.isEmpty()) l.subtitle = QPointF(x + 26 + 9, ty + titleH + 1);
    l.subtitleWidth = w - 120;
    l.chevron = QPointF(x + w - 6, y + headH / 2);
    // The 16 and 6 added here are 8 at each side and 3 above and below the count; paintHeader()
    // starts the text at the same (8, 3).
    const qreal cw = WFText::tabularWidth(r.count, countFont()) + 16;
    const qreal ch = QFontMetricsF(countFont()).height() + 6;
    l.countCapsule = QRectF(l.chevron.x() - 6 - 9 - cw, y + (headH - ch) / 2, cw, ch);
    y += headH + kGap;
    l.track = QRectF(x, y, w, 4);
    y += 4;
    l.foldedHeight = y + kPad;

    y += kGap;
    const qreal textW = w - 18 - 17 - 10;
    for (const QString &item : r.items) {
        Row row;
        row.block = WFText::measure(item, itemFont(), textW, 2);
        row.rect = QRectF(x, y, w, std::max<qreal>(17, row.block.height) + 13);
        row.circle = QPointF(x + 9 + 8.5, row.rect.center().y());
        row.text = QPointF(x + 9 + 17 + 10, row.rect.center().y() - row.block.height / 2);
        row.textWidth = textW;
        row.strikes = StrikeThrough::under(item, itemFont(), row.text, textW, 2);
        l.rows << row;
        y += row.rect.height() + kRowGap;
    }
    // The loop leaves a row gap after the last row, which is taken back before the bottom padding.
    // With no rows both heights are equal, so the fold moves nothing.
    l.openHeight = l.rows.isEmpty() ? l.foldedHeight : y - kRowGap + kPad;
    return l;
}

void RitualCard::relayout() {
    layout_ = layoutOf(shown_, width());
    // The header folds and opens; each row of an open list ticks its item (action: its index).
    QList<PaintedButton> buttons;
    buttons << PaintedButton{.name = QStringLiteral("header"),
                             .rect = layout_.header,
                             .action = -1,
                             .accessibleName = QStringLiteral("Morning ritual, %1 done").arg(shown_.count),
                             .radius = 13};
    // Follows the state being moved to, not the spring: rows stop taking presses as soon as
    // folding starts and take them as soon as opening starts.
    if (shown_.expanded)
        for (int i = 0; i < layout_.rows.size() && i < shown_.items.size(); ++i)
            buttons << PaintedButton{
                .name = QStringLiteral("row%1").arg(i),
                .rect = layout_.rows[i].rect,
                .action = i,
                .accessibleName = shown_.items[i] + (checks_.contains(i) ? QStringLiteral(", ticked") : QString()),
                .radius = 9};
    buttons_.set(buttons);
}

void RitualCard::press(const PaintedButton &b) {
    if (b.action < 0) {
        toggleExpanded();
        return;
    }
    const int i = b.action;
    WFChecklist::toggle(app_.dayEditor(), b_.checks(), i, checks_.contains(i));
}

int RitualCard::heightForWidth(int w) const {
    const Layout l = w == int(layout_.width) ? layout_ : layoutOf(shown_, w);
    // Only the low end is held, as the card always needs room for its header and bar; a spring
    // value past 1 makes it taller than openHeight for a moment. Folded 80 and open 300 at 0.5
    // give 190.
    const qreal fold = std::max<qreal>(0, fold_.value());
    return int(std::ceil(l.foldedHeight + fold * (l.openHeight - l.foldedHeight)));
}

void RitualCard::resizeEvent(QResizeEvent *) {
    // The fold resizes the card at every step, but only its height; the layout depends on the
    // width, so those steps need no new text measuring.
    if (width() != int(layout_.width)) relayout();
}

void RitualCard::showEvent(QShowEvent *) { follow(); }

void RitualCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.drawPath(shape);
    const QColor accent = shown_.allDone ? WFTheme::mint : WFTheme::amber;
    paintHeader(p, accent);
    paintBar(p, accent);
    if (fold_.value() > 0) paintRows(p);
    buttons_.paintFocus(p);
}

void RitualCard::paintHeader(QPainter &p, const QColor &accent) const {
    const Readout &r = shown_;
    const Layout &l = layout_;
    p.setPen(Qt::NoPen);
    p.setBrush(WFTheme::alpha(accent, 0.18));
    p.drawEllipse(l.emblem, 13, 13);
    WFSymbol::draw(p, r.allDone ? QStringLiteral("checkmark") : QStringLiteral("sun.horizon.fill"), l.emblem, 11.5,
                   accent);
    WFText::draw(p, l.title, 0, QStringLiteral("MORNING RITUAL"), titleFont(), accent);
    if (l.subtitle)
        WFText::draw(p, *l.subtitle, l.subtitleWidth, r.subtitle, subFont(), WFTheme::inkMuted, Qt::AlignLeft, 1);
    WFSymbol::draw(p, r.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), l.chevron, 10,
                   WFTheme::inkMuted);
    QPainterPath cp;
    cp.addRoundedRect(l.countCapsule, l.countCapsule.height() / 2, l.countCapsule.height() / 2);
    p.fillPath(cp, r.allDone ? WFTheme::alpha(WFTheme::mint, 0.1) : WFTheme::white(0.1));
    WFText::drawTabular(p, l.countCapsule.topLeft() + QPointF(8, 3), r.count, countFont(),
                        r.allDone ? WFTheme::mint : WFTheme::alpha(WFTheme::ink, 0.85));
}

void RitualCard::paintBar(QPainter &p, const QColor &accent) const {
    const QRectF &track = layout_.track;
    QPainterPath tp;
    tp.addRoundedRect(track, 2, 2);
    p.fillPath(tp, WFTheme::white(0.07));
    // At least 4 wide, twice the corner radius, so the fill stays a round dot when nothing is
    // done. The gradient runs over the fill, not the track, so its mint end sits at the tip
    // whatever the count.
    const QRectF fill(track.left(), track.top(), std::max<qreal>(4, track.width() * fill_.value()), 4);
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, accent);
    g.setColorAt(1, WFTheme::mint);
    QPainterPath fp;
    fp.addRoundedRect(fill, 2, 2);
    p.fillPath(fp, g);
}

void RitualCard::paintRows(QPainter &p) const {
    // The opacity needs 0 … 1, while the spring's value may lie outside.
    const qreal fold = std::clamp<qreal>(fold_.value(), 0, 1);
    p.save();
    // While the list folds, what shows of it fades and is cut at the card's edge.
    if (fold < 1) {
        p.setClipRect(QRectF(0, layout_.track.bottom(), width(), height() - kPad - layout_.track.bottom()));
        p.setOpacity(fold);
    }
    const QStringList &items = shown_.items;
    for (int i = 0; i < layout_.rows.size() && i < items.size(); ++i) {
        const Row &row = layout_.rows[i];
        const qreal a = ticks_.amount(i);  // 0 not ticked … 1 ticked
        const QColor fill = WFTheme::white(0.028 * (1 - a));
        if (fill.alpha()) {
            QPainterPath rp;
            rp.addRoundedRect(row.rect, 9, 9);
            p.fillPath(rp, fill);
        }
        WFCheckCircle::paint(p, row.circle, {a >= 1, 17, 1.5, 9.5, a});
        const QColor text = a <= 0   ? WFTheme::ink
                            : a >= 1 ? WFTheme::alpha(WFTheme::inkMuted, 0.65)
                                     : WFSpring::between(WFTheme::ink, WFTheme::alpha(WFTheme::inkMuted, 0.65), a);
        WFText::draw(p, row.text, row.textWidth, items[i], itemFont(), text, Qt::AlignLeft, 2);
        if (a > 0) {
            p.setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.5 * std::min<qreal>(a, 1)), 1));
            // Each strike is kept as a rectangle, of which only the top edge is drawn.
            for (const QRectF &s : row.strikes) p.drawLine(s.topLeft(), s.topRight());
        }
    }
    p.restore();
}
