#include "workspace/dashboard/ritual_card.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "kit/check_circle.h"
#include "kit/checklist_toggle.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kPad = 16, kGap = 11;
QFont titleFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont subFont() { return WFFont::rounded(12, WFFont::Medium); }
QFont countFont() { return WFFont::rounded(11.5, WFFont::Bold); }
QFont itemFont() { return WFFont::rounded(13, WFFont::Medium); }
}  // namespace

RitualCard::RitualCard(const Brain &b, AppActions &app, QWidget *parent) : QWidget(parent), b_(b), app_(app) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

RitualCard::Readout RitualCard::readout() const {
    Readout r;
    const QStringList list = b_.checklist();
    const qint64 left = b_.checksLeft();
    r.total = std::max<qint64>(1, list.size());
    r.done = r.total - left;
    r.fraction = double(r.done) / double(r.total);
    r.allDone = left == 0;
    r.expanded = expanded_.value_or(left > 0);
    r.count = QStringLiteral("%1/%2").arg(r.done).arg(r.total);
    if (r.allDone && !r.expanded) r.subtitle = QStringLiteral("All %1 habits checked off today").arg(r.total);
    return r;
}

void RitualCard::toggleExpanded() {
    expanded_ = !readout().expanded;
    updateGeometry();
    update();
}

int RitualCard::heightForWidth(int w) const {
    return int(std::ceil(const_cast<RitualCard *>(this)->layout(nullptr, w)));
}

// Lays the card out at `width`, painting when `p` is given; returns the height.
qreal RitualCard::layout(QPainter *p, qreal width) {
    const Readout r = readout();
    const QColor accent = r.allDone ? WFTheme::mint : WFTheme::amber;
    const qreal x = kPad, w = width - 2 * kPad;
    qreal y = kPad;
    if (p) regions_.clear();

    // Header.
    const qreal titleH = QFontMetricsF(titleFont()).height();
    const qreal subH = r.subtitle.isEmpty() ? 0 : 1 + QFontMetricsF(subFont()).height();
    const qreal headH = std::max<qreal>(26, titleH + subH);
    if (p) {
        const QPointF ec(x + 13, y + headH / 2);
        p->setPen(Qt::NoPen);
        p->setBrush(WFTheme::alpha(accent, 0.18));
        p->drawEllipse(ec, 13, 13);
        WFSymbol::draw(*p, r.allDone ? QStringLiteral("checkmark") : QStringLiteral("sun.horizon.fill"), ec, 11.5,
                       accent);
        const qreal ty = y + (headH - titleH - subH) / 2;
        WFText::draw(*p, QPointF(x + 26 + 9, ty), 0, QStringLiteral("MORNING RITUAL"), titleFont(), accent);
        if (!r.subtitle.isEmpty())
            WFText::draw(*p, QPointF(x + 26 + 9, ty + titleH + 1), w - 120, r.subtitle, subFont(), WFTheme::inkMuted,
                         Qt::AlignLeft, 1);
        // Chevron, then the count capsule left of it.
        const qreal chevX = x + w - 6;
        WFSymbol::draw(*p, r.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                       QPointF(chevX, y + headH / 2), 10, WFTheme::inkMuted);
        const qreal cw = WFText::tabularWidth(r.count, countFont()) + 16;
        const qreal ch = QFontMetricsF(countFont()).height() + 6;
        const QRectF cap(chevX - 6 - 9 - cw, y + (headH - ch) / 2, cw, ch);
        QPainterPath cp;
        cp.addRoundedRect(cap, ch / 2, ch / 2);
        p->fillPath(cp, r.allDone ? WFTheme::alpha(WFTheme::mint, 0.1) : WFTheme::white(0.1));
        WFText::drawTabular(*p, QPointF(cap.left() + 8, cap.top() + 3), r.count, countFont(),
                            r.allDone ? WFTheme::mint : WFTheme::alpha(WFTheme::ink, 0.85));
        regions_.add(QStringLiteral("header"), QRectF(x, y, w, headH), [this] { toggleExpanded(); });
    }
    y += headH + kGap;

    // Progress bar.
    if (p) {
        const QRectF track(x, y, w, 4);
        QPainterPath tp;
        tp.addRoundedRect(track, 2, 2);
        p->fillPath(tp, WFTheme::white(0.07));
        const QRectF fill(x, y, std::max<qreal>(4, w * r.fraction), 4);
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, accent);
        g.setColorAt(1, WFTheme::mint);
        QPainterPath fp;
        fp.addRoundedRect(fill, 2, 2);
        p->fillPath(fp, g);
    }
    y += 4;

    // The list.
    if (r.expanded) {
        y += kGap;
        const QStringList list = b_.checklist();
        const QSet<int> checks = b_.checks();
        for (int i = 0; i < list.size(); ++i) {
            const bool ticked = checks.contains(i);
            const qreal textW = w - 18 - 17 - 10;
            const WFText::Block tb = WFText::measure(list[i], itemFont(), textW, 2);
            const qreal rowH = std::max<qreal>(17, tb.height) + 13;
            const QRectF row(x, y, w, rowH);
            if (p) {
                QPainterPath rp;
                rp.addRoundedRect(row, 9, 9);
                if (!ticked) p->fillPath(rp, WFTheme::white(0.028));
                WFCheckCircle::paint(*p, QPointF(x + 9 + 8.5, row.center().y()), {ticked, 17, 1.5, 9.5});
                const QPointF tl(x + 9 + 17 + 10, row.center().y() - tb.height / 2);
                WFText::draw(*p, tl, textW, list[i], itemFont(),
                             ticked ? WFTheme::alpha(WFTheme::inkMuted, 0.65) : WFTheme::ink, Qt::AlignLeft, 2);
                if (ticked) {
                    p->setPen(QPen(WFTheme::alpha(WFTheme::inkMuted, 0.5), 1));
                    const qreal lineW = std::min(textW, tb.width);
                    for (int l = 0; l < tb.lines; ++l) {
                        const qreal ly = tl.y() + (l + 0.5) * tb.height / tb.lines;
                        p->drawLine(QPointF(tl.x(), ly), QPointF(tl.x() + lineW, ly));
                    }
                }
                regions_.add(QStringLiteral("row%1").arg(i), row,
                             [this, i, ticked] { WFChecklist::toggle(app_.dayEditor(), b_.checks(), i, ticked); });
            }
            y += rowH + 4;
        }
        y -= 4;
    }
    return y + kPad;
}

void RitualCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.drawPath(shape);
    layout(&p, width());
}

void RitualCard::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void RitualCard::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }
