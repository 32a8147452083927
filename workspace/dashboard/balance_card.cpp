#include "workspace/dashboard/balance_card.h"

#include "engine/clock_text.h"
#include "model/brain.h"
#include "kit/fonts.h"
#include "kit/pretty.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr qreal kPad = 16, kGap = 12;

QColor qcolor(const Rgb &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }

}  // namespace

BalanceCard::BalanceCard(const Brain &b, QWidget *parent) : QWidget(parent), b_(b) {}

BalanceCard::Readout BalanceCard::readout() const {
    Readout r;
    r.blocks = QStringLiteral("%1/%2 blocks").arg(b_.blocksToday()).arg(b_.cap());
    const qint64 streak = b_.streak();
    r.tiles = {{QString::number(b_.didCount()), QStringLiteral("Done"), WFTheme::mint},
               {QStringLiteral("%1m").arg(b_.breakMinutes()), QStringLiteral("Off-Screen"), WFTheme::amber},
               {streak >= 1 ? QStringLiteral("%1\U0001F525").arg(streak) : QStringLiteral("\u2013"),
                QStringLiteral("Streak"), WFTheme::coral}};
    const QList<Done> today = b_.today();
    const std::optional<DayLock> lock = b_.lock();
    r.showRows = !(lock && lock->isReset() && today.isEmpty());
    const Catalog cat = b_.catalog();
    for (auto it = cat.categories.cbegin(); it != cat.categories.cend(); ++it) {
        if (it.value().target <= 0) continue;
        const bool offered = std::any_of(cat.activities.cbegin(), cat.activities.cend(), [&](const Activity &a) {
            return a.category == it.key() && a.off != std::optional<bool>(true);
        });
        if (!offered) continue;
        const Brain::Progress pr = b_.progress(it.key());
        Row row;
        row.key = it.key();
        row.title = pretty(it.key());
        row.color = qcolor(b_.tint(it.key()));
        row.done = pr.done;
        row.target = pr.aim;
        row.pips = int(std::min<qint64>(pr.aim, 5));
        row.filled = int(std::clamp<qint64>(pr.done, 0, row.pips));
        if (pr.done > pr.aim) row.plus = QStringLiteral("+%1").arg(pr.done - pr.aim);
        r.rows << row;
    }
    for (const Brain::RoomLive &l : b_.houseLive()) r.live << l.who + QStringLiteral(" is cleaning ") + l.room;
    for (auto it = today.crbegin(); it != today.crend(); ++it) {
        if (it->skipped == std::optional<bool>(true)) continue;
        const std::optional<Activity> a = b_.findActivity(it->id);
        r.last = Last{a ? a->emoji : QStringLiteral("\u2713"),
                      QStringLiteral("Last: ") + (a ? a->name : it->id) + QStringLiteral(" \u00b7 ") +
                          shortClockTime(it->at.toLocalTime().time(), QLocale())};
        break;
    }
    return r;
}

QSize BalanceCard::sizeHint() const { return QSize(308, 300); }

void BalanceCard::refresh() {
    if (!shown_ || readout() != *shown_) update();
}

void BalanceCard::paintEvent(QPaintEvent *) {
    const Readout r = readout();
    shown_ = r;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 20, 20);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(card)), 1));
    p.drawPath(shape);
    const qreal x = kPad, w = width() - 2 * kPad;
    qreal y = kPad;

    // Header.
    const QFont hf = WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2);
    const QFont bf = WFFont::rounded(11, WFFont::Semibold);
    const qreal headH = std::max(QFontMetricsF(hf).height(), QFontMetricsF(bf).height());
    WFText::draw(p, QPointF(x, y), 0, QStringLiteral("TODAY'S BALANCE"), hf, WFTheme::inkMuted);
    const qreal bw = WFText::tabularWidth(r.blocks, bf);
    WFText::drawTabular(p, QPointF(x + w - bw, y), r.blocks, bf, WFTheme::inkMuted);
    y += headH + kGap;

    // Tiles.
    const QFont vf = WFFont::rounded(16.5, WFFont::Black);
    const QFont lf = WFFont::rounded(10, WFFont::Semibold);
    const qreal tileH = 8 + QFontMetricsF(vf).height() + 2 + QFontMetricsF(lf).height() + 8;
    const qreal tileW = (w - 16) / 3;
    for (int i = 0; i < r.tiles.size(); ++i) {
        const QRectF t(x + i * (tileW + 8), y, tileW, tileH);
        QPainterPath tp;
        tp.addRoundedRect(t, 11, 11);
        p.fillPath(tp, WFTheme::white(0.035));
        const qreal vh = QFontMetricsF(vf).height();
        WFText::drawCentered(p, QPointF(t.center().x(), t.top() + 8 + vh / 2), r.tiles[i].value, vf, r.tiles[i].tint);
        WFText::drawCentered(p, QPointF(t.center().x(), t.top() + 8 + vh + 2 + QFontMetricsF(lf).height() / 2),
                             r.tiles[i].label, lf, WFTheme::inkMuted);
    }
    y += tileH + kGap;

    // The closing line is kept at the bottom; the category rows take the room above it.
    const QFont lastFont = WFFont::rounded(11.5, WFFont::Regular);
    const QFont liveFont = WFFont::rounded(11.5, WFFont::Semibold);
    const qreal lineH = QFontMetricsF(liveFont).height();
    const int closing = !r.live.isEmpty() ? int(r.live.size()) : (r.last ? 1 : 0);
    const qreal closingH = closing ? closing * lineH + (closing - 1) * 4 : 0;
    const qreal rowsBottom = height() - kPad - (closing ? closingH + kGap : 0);

    if (r.showRows && !r.rows.isEmpty()) {
        p.save();
        p.setClipRect(QRectF(0, y, width(), rowsBottom - y));
        const QFont tf = WFFont::rounded(12, WFFont::Medium);
        const QFont pf = WFFont::rounded(10, WFFont::Bold);
        const qreal rowH = QFontMetricsF(tf).height();
        for (const Row &row : r.rows) {
            if (y > rowsBottom) break;
            const qreal cy = y + rowH / 2;
            p.setPen(Qt::NoPen);
            p.setBrush(row.color);
            p.drawEllipse(QPointF(x + 3.25, cy), 3.25, 3.25);
            WFText::draw(p, QPointF(x + 6.5 + 8, y), w - 120, row.title, tf,
                         row.done >= 1 ? WFTheme::ink : WFTheme::inkMuted, Qt::AlignLeft, 1);
            qreal px = x + w;
            if (!row.plus.isEmpty()) {
                const qreal plusW = QFontMetricsF(pf).horizontalAdvance(row.plus);
                px -= plusW;
                WFText::draw(p, QPointF(px, cy - QFontMetricsF(pf).height() / 2), 0, row.plus, pf, row.color);
                px -= 8;
            }
            px -= row.pips * 14 + std::max(0, row.pips - 1) * 3;
            for (int i = 0; i < row.pips; ++i) {
                const QRectF pip(px + i * 17, cy - 2.75, 14, 5.5);
                QPainterPath pp;
                pp.addRoundedRect(pip, 2.75, 2.75);
                p.fillPath(pp, i < row.filled ? row.color : WFTheme::white(0.09));
            }
            y += rowH + 7;
        }
        p.restore();
    }

    // Closing line.
    qreal ly = height() - kPad - closingH;
    if (!r.live.isEmpty()) {
        for (const QString &line : r.live) {
            WFSymbol::draw(p, QStringLiteral("sparkles"), QPointF(x + 5, ly + lineH / 2), 10, WFTheme::mint);
            WFText::draw(p, QPointF(x + 16, ly), w - 16, line, liveFont, WFTheme::mint, Qt::AlignLeft, 1);
            ly += lineH + 4;
        }
    } else if (r.last) {
        WFText::draw(p, QPointF(x, ly), 0, r.last->emoji, WFFont::system(12), WFTheme::ink);
        const qreal ew = WFText::measure(r.last->emoji, WFFont::system(12)).width;
        WFText::draw(p, QPointF(x + ew + 6, ly), w - ew - 6, r.last->text, lastFont, WFTheme::inkMuted, Qt::AlignLeft,
                     1);
    }
}
