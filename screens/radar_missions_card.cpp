/*
 * Measures and paints a card with a header and one row per mission. layout() stacks the header and
 * the rows downwards and returns their places relative to the card; paint() shifts the painter to
 * the card's corner and draws from them. The layout holds no mission texts, so paint() pairs rows
 * with missions by index and must be given a layout made by the same card. Fonts and paddings come
 * from shared helpers and constants, which keeps the drawn text equal to the measured one.
 */
#include "screens/radar_missions_card.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const qreal kPad = 20, kSpacing = 12, kRowSpacing = 8, kEmojiBox = 34, kRowPadH = 10, kRowPadV = 6;
const QString kHeader = QStringLiteral("IDEAS FOR TONIGHT & REAL LIFE");
const QString kBadge = QStringLiteral("LIVE SYNC");
const QString kSymbol = QStringLiteral("compass.drawing");

QFont headerFont() { return WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.4); }
QFont badgeFont() { return WFFont::tracked(WFFont::rounded(9.5, WFFont::Heavy), 1); }
QFont titleFont() { return WFFont::rounded(15.5, WFFont::Semibold); }
QFont detailFont() { return WFFont::rounded(12.5); }

// An empty detail counts as none, so it adds neither a line nor the gap of 2 to its row.
bool hasDetail(const RadarMission &m) { return m.detail && !m.detail->isEmpty(); }

qreal headerHeight() {
    return qMax(WFText::measure(kHeader, headerFont()).height, WFSymbol::extent(kSymbol, 11.5).height());
}
}  // namespace

RadarMissionsCard::RadarMissionsCard(QList<RadarMission> missions, bool isLive)
    : missions_(std::move(missions)), isLive_(isLive) {}

RadarMissionsCard::Layout RadarMissionsCard::layout(qreal available) const {
    Layout l;
    const qreal width = qMax<qreal>(0, qMin(maxWidth, available));
    // At the full 580 this is 540, and the text column gets 540 - 20 - 34 - 12 = 474. On a very
    // narrow card it can fall below zero, which is why textW has a floor of 1.
    const qreal inner = width - 2 * kPad;
    qreal headerH = headerHeight();
    if (isLive_) {
        const WFText::Block b = WFText::measure(kBadge, badgeFont());
        const QSizeF s(8 + b.width + 8, 3 + b.height + 3);
        // The badge may be taller than the header's text, so the header grows before anything is
        // centred on its middle line.
        headerH = qMax(headerH, s.height());
        l.badge = QRectF(kPad + inner - s.width(), kPad + (headerH - s.height()) / 2, s.width(), s.height());
    }
    const qreal midY = kPad + headerH / 2;
    const QSizeF sym = WFSymbol::extent(kSymbol, 11.5);
    l.symbol = QPointF(kPad + sym.width() / 2, midY);
    l.headerAt = QPointF(kPad + sym.width() + 6, midY - WFText::measure(kHeader, headerFont()).height / 2);
    qreal y = kPad + headerH;
    const qreal textW = qMax<qreal>(1, inner - 2 * kRowPadH - kEmojiBox - 12);
    for (const RadarMission &m : missions_) {
        Row row;
        row.title = WFText::measure(m.title, titleFont(), textW);
        qreal textH = row.title.height;
        if (hasDetail(m)) {
            row.detail = WFText::measure(*m.detail, detailFont(), textW, 2);
            textH += 2 + row.detail->height;
        }
        // The first row keeps 12 from the header, later ones 8 from the row before.
        y += l.rows.isEmpty() ? kSpacing : kRowSpacing;
        // The emoji box sets the least height: a title of 19 alone gives 12 + 34 = 46, while 19 +
        // 2 + 30 with a detail gives 63.
        const qreal h = 2 * kRowPadV + qMax(kEmojiBox, textH);
        row.rect = QRectF(kPad, y, inner, h);
        row.emojiBox = QRectF(row.rect.left() + kRowPadH, row.rect.center().y() - kEmojiBox / 2, kEmojiBox, kEmojiBox);
        // A sequence the emoji font cannot join would spill out of its box: it is shrunk to fit.
        row.emojiFont = WFText::shrinkToFit(m.emoji, WFFont::emojiText(m.emoji, 19), kEmojiBox - 4, 1, 0.3);
        const qreal textX = row.emojiBox.right() + 12;
        row.textWidth = row.rect.right() - kRowPadH - textX;
        row.titleAt = QPointF(textX, row.rect.center().y() - textH / 2);
        row.detailAt = QPointF(textX, row.titleAt.y() + row.title.height + 2);
        y += h;
        l.rows << row;
    }
    // Without missions the card is just its header between two paddings.
    l.size = QSizeF(width, y + kPad);
    return l;
}

void RadarMissionsCard::paint(QPainter &p, QPointF topLeft, const Layout &l) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(topLeft);
    const QRectF card(QPointF(0, 0), l.size);
    QPainterPath shape;
    shape.addRoundedRect(card, 20, 20);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);

    // Header.
    WFSymbol::draw(p, kSymbol, l.symbol, 11.5, WFTheme::mint);
    WFText::draw(p, l.headerAt, 0, kHeader, headerFont(), WFTheme::mint);
    if (!l.badge.isEmpty()) {
        QPainterPath cap;
        cap.addRoundedRect(l.badge, l.badge.height() / 2, l.badge.height() / 2);
        p.fillPath(cap, WFTheme::alpha(WFTheme::mint, 0.16));
        WFText::draw(p, QPointF(l.badge.left() + 8, l.badge.top() + 3), 0, kBadge, badgeFont(), WFTheme::mint);
    }

    // Rows.
    for (int i = 0; i < l.rows.size() && i < missions_.size(); ++i) {
        const Row &row = l.rows[i];
        const RadarMission &m = missions_[i];
        QPainterPath bg;
        bg.addRoundedRect(row.rect, 11, 11);
        p.fillPath(bg, WFTheme::white(0.025));
        QPainterPath emojiBg;
        emojiBg.addRoundedRect(row.emojiBox, 9, 9);
        p.fillPath(emojiBg, WFTheme::white(0.05));
        WFText::drawCentered(p, row.emojiBox.center(), m.emoji, row.emojiFont, WFTheme::ink);
        WFText::draw(p, row.titleAt, row.textWidth, m.title, titleFont(), WFTheme::ink);
        // The row's detail was measured only for a mission that has one, so this test also guards
        // reading m.detail. The limit of two lines must match the one in layout().
        if (row.detail)
            WFText::draw(p, row.detailAt, row.textWidth, *m.detail, detailFont(), WFTheme::inkMuted, Qt::AlignLeft, 2);
    }
    p.restore();
}
