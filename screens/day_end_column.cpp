/*
 * Turns a filled-in column value into positions and then into drawing, stacking everything from
 * the top down around one centre line. A caller picks a width with naturalWidth, asks height for
 * that width to choose the top edge, passes both to layout, and hands the result to paintedButtons
 * and paint. Nothing is cached between these calls, so the column must stay unchanged from layout
 * to paint.
 */
#include "screens/day_end_column.h"

#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>
#include <algorithm>

namespace {
QFont kickerFont(qreal tracking) { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), tracking); }
QFont headlineFont(qreal size) { return WFFont::rounded(size, WFFont::Black); }
QFont bodyFont(qreal size) { return WFFont::rounded(size); }
QFont smallFont() { return WFFont::rounded(13, WFFont::Medium); }

// Sums the capsule widths and adds a gap of 14 between neighbours, so three buttons get 28 extra
// and an empty row comes to 0. The optional height receives that of the tallest capsule. layout
// steps by the same 14, so the two must change together.
qreal buttonsWidth(const QList<DayEndColumn::Button> &buttons, qreal *height = nullptr) {
    qreal w = 0, h = 0;
    for (const auto &b : buttons) {
        const QSizeF s = BigButton::capsuleSize(b.style);
        w += s.width();
        h = qMax(h, s.height());
    }
    if (height) *height = h;
    return w + 14 * qMax<qsizetype>(0, buttons.size() - 1);
}
}  // namespace

// Order counts: the same ideas in another order are different. Only these four fields are
// compared, so a change in anything else does not make DayOffScreen lay out again.
bool sameIdeas(const QList<RadarMission> &a, const QList<RadarMission> &b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].emoji != b[i].emoji || a[i].title != b[i].title || a[i].detail != b[i].detail)
            return false;
    return true;
}

// The kicker and the small line have no say in the width. The limit wins over all content, so
// height and layout measure the texts again at the width finally chosen.
qreal DayEndColumn::naturalWidth(qreal limit) const {
    qreal w = qMax(buttonsWidth(buttons), card.layout(limit).size.width());
    w = qMax(w, WFText::measure(headline, headlineFont(headlineSize)).width);
    w = qMax(w, WFText::measure(body, bodyFont(bodySize)).width);
    return qMin(w, limit);
}

qreal DayEndColumn::minimumWidth() const {
    return std::max<qreal>(
        {buttonsWidth(buttons), HoldToUnlock::fullWidth, WFText::measure(headline, headlineFont(headlineSize)).width});
}

// Adds the same blocks and gaps as layout; if the two drift apart, a caller that centres by this
// height misplaces the column. With a medallion size of 74 the first step is 74 * 1.45 + 22 =
// 129.3.
qreal DayEndColumn::height(qreal width) const {
    qreal buttonsH = 0;
    buttonsWidth(buttons, &buttonsH);
    qreal h = medallionSize * 1.45 + spacing;
    h += WFText::measure(kicker, kickerFont(kickerTracking)).height + 6;
    h += WFText::measure(headline, headlineFont(headlineSize), width).height + 6;
    h += WFText::measure(body, bodyFont(bodySize), width).height + spacing;
    if (smallLine) h += WFText::measure(*smallLine, smallFont(), width).height + spacing;
    h += card.layout(width).size.height() + spacing;
    h += buttonsH + spacing + HoldToUnlock::height;
    return h;
}

DayEndColumn::Layout DayEndColumn::layout(qreal cx, qreal top, qreal width) const {
    Layout l;
    const qreal left = cx - width / 2;
    qreal y = top;
    const qreal medal = medallionSize * 1.45;
    l.medal = QPointF(cx, y + medal / 2);
    y += medal + spacing;
    // Puts a text at the running y and moves y past it, so the calls below must stay in
    // top-to-bottom order.
    auto place = [&](const QString &text, const QFont &font, const QColor &color, qreal after) {
        PlacedText t = PlacedText::measured(text, font, color, width, 0, Qt::AlignHCenter);
        t.at = QPointF(left, y);
        y += t.block.height + after;
        return t;
    };
    l.kicker = place(kicker, kickerFont(kickerTracking), accent, 6);
    l.headline = place(headline, headlineFont(headlineSize), WFTheme::ink, 6);
    l.body = place(body, bodyFont(bodySize), WFTheme::inkMuted, spacing);
    if (smallLine) l.smallLine = place(*smallLine, smallFont(), WFTheme::inkMuted, spacing);

    l.card = card.layout(width);
    l.cardAt = QPointF(cx - l.card.size.width() / 2, y);
    y += l.card.size.height() + spacing;

    qreal rowH = 0;
    const qreal rowW = buttonsWidth(buttons, &rowH);
    qreal x = cx - rowW / 2;
    for (const Button &b : buttons) {
        const QSizeF s = BigButton::capsuleSize(b.style);
        // Centres a lower capsule in the row: one 40 high in a row of 52 starts 6 down.
        l.buttons << QRectF(x, y + (rowH - s.height()) / 2, s.width(), s.height());
        x += s.width() + 14;
    }
    y += rowH + spacing;
    l.hold = QRectF(cx - HoldToUnlock::fullWidth / 2, y, HoldToUnlock::fullWidth, HoldToUnlock::height);
    l.box = QRectF(left, top, width, l.hold.bottom() - top);
    return l;
}

QList<PaintedButton> DayEndColumn::paintedButtons(const Layout &l) const {
    QList<PaintedButton> out;
    // Buttons and rectangles pair up by index; the second bound covers a layout that holds fewer
    // rectangles than the column has buttons.
    for (qsizetype i = 0; i < buttons.size() && i < l.buttons.size(); ++i) {
        out << PaintedButton{.name = buttons[i].name,
                             .rect = l.buttons[i],
                             .action = buttons[i].action,
                             .accessibleName = buttons[i].style.title};
    }
    return out;
}

// The texts come from the layout, but the symbol, accent and button styles come from the column,
// so the two must belong together. The hold's place is not drawn here, since the screen puts a
// widget there.
void DayEndColumn::paint(QPainter &p, const Layout &l) const {
    WFMedallion::Look look;
    look.symbol = symbol;
    look.tint = accent;
    look.size = medallionSize;
    WFMedallion::paint(p, l.medal, look);
    l.kicker.draw(p);
    l.headline.draw(p);
    l.body.draw(p);
    if (l.smallLine) l.smallLine->draw(p);
    card.paint(p, l.cardAt, l.card);
    for (qsizetype i = 0; i < buttons.size() && i < l.buttons.size(); ++i)
        BigButton::paint(p, l.buttons[i], buttons[i].style);
}
