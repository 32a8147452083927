#include "screens/day_end_column.h"

#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>

namespace {
QFont kickerFont(qreal tracking) { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), tracking); }
QFont headlineFont(qreal size) { return WFFont::rounded(size, WFFont::Black); }
QFont bodyFont(qreal size) { return WFFont::rounded(size); }
QFont smallFont() { return WFFont::rounded(13, WFFont::Medium); }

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

qreal DayEndColumn::naturalWidth(qreal limit) const {
    qreal w = qMax(buttonsWidth(buttons), card.layout(limit).size.width());
    w = qMax(w, WFText::measure(headline, headlineFont(headlineSize)).width);
    w = qMax(w, WFText::measure(body, bodyFont(bodySize)).width);
    return qMin(w, limit);
}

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

QRectF DayEndColumn::paint(QPainter &p, qreal cx, qreal top, qreal width, HitRegions &regions) const {
    const qreal left = cx - width / 2;
    qreal y = top;
    WFMedallion::Look look;
    look.symbol = symbol;
    look.tint = accent;
    look.size = medallionSize;
    const qreal medal = medallionSize * 1.45;
    WFMedallion::paint(p, QPointF(cx, y + medal / 2), look);
    y += medal + spacing;

    const QFont kf = kickerFont(kickerTracking);
    y += WFText::draw(p, QPointF(left, y), width, kicker, kf, accent, Qt::AlignHCenter).height + 6;
    y += WFText::draw(p, QPointF(left, y), width, headline, headlineFont(headlineSize), WFTheme::ink, Qt::AlignHCenter)
             .height +
         6;
    y +=
        WFText::draw(p, QPointF(left, y), width, body, bodyFont(bodySize), WFTheme::inkMuted, Qt::AlignHCenter).height +
        spacing;
    if (smallLine)
        y += WFText::draw(p, QPointF(left, y), width, *smallLine, smallFont(), WFTheme::inkMuted, Qt::AlignHCenter)
                 .height +
             spacing;

    const RadarMissionsCard::Layout cl = card.layout(width);
    card.paint(p, QPointF(cx - cl.size.width() / 2, y), cl);
    y += cl.size.height() + spacing;

    qreal rowH = 0;
    const qreal rowW = buttonsWidth(buttons, &rowH);
    qreal x = cx - rowW / 2;
    for (const Button &b : buttons) {
        const QSizeF s = BigButton::capsuleSize(b.style);
        const QRectF r(x, y + (rowH - s.height()) / 2, s.width(), s.height());
        BigButton::paint(p, r, b.style);
        regions.add(b.region, r, b.action);
        x += s.width() + 14;
    }
    y += rowH + spacing;
    return QRectF(cx - HoldToUnlock::fullWidth / 2, y, HoldToUnlock::fullWidth, HoldToUnlock::height);
}
