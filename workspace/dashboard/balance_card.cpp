/*
 * Draws the day's balance as a head line, three tiles, category rows and a closing line. Data
 * flows one way: readout() takes a snapshot from the Brain, layoutOf() turns it and the widget's
 * size into rectangles, and painting reads only those two results, shown_ and layout_. The rows
 * are drawn by a child widget inside a scroll area, which sees the same two members by reference.
 * relayout() has to follow a change of snapshot or size, because painting pairs texts and
 * rectangles by index.
 */
#include "workspace/dashboard/balance_card.h"

#include "engine/clock_text.h"
#include "model/brain.h"
#include "kit/fonts.h"
#include "kit/pretty.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>

namespace {
constexpr qreal kPad = 16, kGap = 12, kRowGap = 7, kLineGap = 4;

QFont headFont() { return WFFont::tracked(WFFont::rounded(10.5, WFFont::Heavy), 1.2); }
QFont blocksFont() { return WFFont::rounded(11, WFFont::Semibold); }
QFont valueFont() { return WFFont::rounded(16.5, WFFont::Black); }
QFont labelFont() { return WFFont::rounded(10, WFFont::Semibold); }
QFont rowFont() { return WFFont::rounded(12, WFFont::Medium); }
QFont plusFont() { return WFFont::rounded(10, WFFont::Bold); }
QFont lastFont() { return WFFont::rounded(11.5, WFFont::Regular); }
QFont liveFont() { return WFFont::rounded(11.5, WFFont::Semibold); }

// The category rows, one under another, on the card's colour.
class BalanceRows : public QWidget {
    Q_OBJECT

public:
    // Keeps references, not copies: when the card assigns a new snapshot or layout, the rows see
    // it at their next paint. Both objects must therefore outlive this widget and stay where they
    // are.
    BalanceRows(const BalanceCard::Readout &r, const BalanceCard::Layout &l) : r_(r), l_(l) {
        // Tells Qt not to clear the background first, so paintEvent() has to fill the whole
        // exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(e->rect(), WFTheme::surface);
        // The rows area starts on a whole pixel: the rows keep the layout's fraction.
        const qreal w = width(), h = l_.rowHeight;
        qreal y = l_.rows.top() - std::floor(l_.rows.top());
        for (const BalanceCard::Row &row : r_.rows) {
            if (QRectF(0, y, w, h).intersects(e->rect())) paintRow(p, row, y, w, h);
            // This step must match the one layoutOf() uses for rowsHeight, or the last rows would
            // fall outside the widget.
            y += h + kRowGap;
        }
    }

private:
    static void paintRow(QPainter &p, const BalanceCard::Row &row, qreal y, qreal w, qreal h) {
        const qreal cy = y + h / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(row.color);
        p.drawEllipse(QPointF(3.25, cy), 3.25, 3.25);
        WFText::draw(p, QPointF(6.5 + 8, y), w - 120, row.title, rowFont(),
                     row.done >= 1 ? WFTheme::ink : WFTheme::inkMuted, Qt::AlignLeft, 1);
        // Built from the right edge inwards: the surplus label if there is one, a gap of 8, then
        // the pips.
        qreal px = w;
        if (!row.plus.isEmpty()) {
            px -= QFontMetricsF(plusFont()).horizontalAdvance(row.plus);
            WFText::draw(p, QPointF(px, cy - QFontMetricsF(plusFont()).height() / 2), 0, row.plus, plusFont(),
                         row.color);
            px -= 8;
        }
        // Pips are 14 wide with gaps of 3, hence the step of 17 below. Three pips take 42 + 6 =
        // 48. The max() keeps a row without pips from counting a gap of -3.
        px -= row.pips * 14 + std::max(0, row.pips - 1) * 3;
        for (int i = 0; i < row.pips; ++i) {
            QPainterPath pip;
            pip.addRoundedRect(QRectF(px + i * 17, cy - 2.75, 14, 5.5), 2.75, 2.75);
            p.fillPath(pip, i < row.filled ? row.color : WFTheme::white(0.09));
        }
    }

    const BalanceCard::Readout &r_;
    const BalanceCard::Layout &l_;
};
}  // namespace

BalanceCard::BalanceCard(const Brain &b, QWidget *parent) : QWidget(parent), b_(b) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the wheel scrolls it; Tab goes over buttons only
    QPalette surface = scroll_->viewport()->palette();
    surface.setColor(QPalette::Window, WFTheme::surface);
    scroll_->viewport()->setPalette(surface);
    scroll_->viewport()->setAutoFillBackground(true);
    // The rows are handed shown_ and layout_ before these hold real data; the two assignments at
    // the end of the constructor fill them.
    rows_ = new BalanceRows(shown_, layout_);
    scroll_->setWidget(rows_);
    rows_->setAutoFillBackground(false);  // setWidget() turns it on; the rows fill themselves
    shown_ = readout();
    relayout();
}

// Gathers everything the card shows into one value, so refresh() can tell by a comparison whether
// anything visible has changed.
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
    // The rows are hidden only when a reset lock is in place and the day's list is still empty.
    r.showRows = !(lock && lock->isReset() && today.isEmpty());
    const Catalog cat = b_.catalog();
    for (auto it = cat.categories.cbegin(); it != cat.categories.cend(); ++it) {
        // A category gets a row only if it has a positive target and at least one activity that is
        // not switched off. An activity whose `off` is unset counts as available.
        if (it.value().target <= 0) continue;
        const bool offered = std::any_of(cat.activities.cbegin(), cat.activities.cend(), [&](const Activity &a) {
            return a.category == it.key() && a.off != std::optional<bool>(true);
        });
        if (!offered) continue;
        const Brain::Progress pr = b_.progress(it.key());
        Row row;
        row.key = it.key();
        row.title = pretty(it.key());
        row.color = fromModel(b_.tint(it.key()));
        row.done = pr.done;
        row.target = pr.aim;
        // At most five pips stand for the goal. An aim of 3 with 7 done gives three filled pips
        // and "+4"; an aim of 8 with 2 done gives five pips, two of them filled.
        row.pips = int(std::min<qint64>(pr.aim, 5));
        row.filled = int(std::clamp<qint64>(pr.done, 0, row.pips));
        if (pr.done > pr.aim) row.plus = QStringLiteral("+%1").arg(pr.done - pr.aim);
        r.rows << row;
    }
    for (const Brain::RoomLive &l : b_.houseLive()) r.live << l.who + QStringLiteral(" is cleaning ") + l.room;
    // Walks the day's list from its end and stops at the first entry not marked as skipped. If its
    // activity is no longer found, the raw id and a check mark stand in.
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

// Depends on nothing but its arguments. y runs down the card, and the rows are fitted last because
// they have to give way to the closing lines.
BalanceCard::Layout BalanceCard::layoutOf(const Readout &r, QSizeF size) {
    Layout l;
    // The half-unit inset keeps the outline, drawn with a pen of width 1, inside the widget.
    l.frame = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal x = kPad, w = size.width() - 2 * kPad;
    qreal y = kPad;
    const qreal headH = std::max(QFontMetricsF(headFont()).height(), QFontMetricsF(blocksFont()).height());
    l.title = QPointF(x, y);
    l.blocks = QPointF(x + w - WFText::tabularWidth(r.blocks, blocksFont()), y);
    y += headH + kGap;

    const qreal valueH = QFontMetricsF(valueFont()).height(), labelH = QFontMetricsF(labelFont()).height();
    // Two gaps of 8 separate the three tiles. At the hinted width of 308, `w` is 276 and a tile is
    // 260 / 3, about 86.7 wide.
    const qreal tileH = 8 + valueH + 2 + labelH + 8, tileW = (w - 16) / 3;
    for (int i = 0; i < r.tiles.size(); ++i) l.tiles << QRectF(x + i * (tileW + 8), y, tileW, tileH);
    l.tileValueY = 8 + valueH / 2;
    l.tileLabelY = 8 + valueH + 2 + labelH / 2;
    y += tileH + kGap;

    // The rows take the room they need, at most what leaves the closing line whole;
    // the closing line follows them.
    const qreal lineH = QFontMetricsF(liveFont()).height();
    // Live lines take precedence: the last activity gets its single line only when nobody is
    // cleaning.
    const int closing = !r.live.isEmpty() ? int(r.live.size()) : (r.last ? 1 : 0);
    const qreal closingH = closing ? closing * lineH + (closing - 1) * kLineGap : 0;
    l.rowHeight = QFontMetricsF(rowFont()).height();
    if (r.showRows && !r.rows.isEmpty()) {
        l.rowsHeight = r.rows.size() * l.rowHeight + (r.rows.size() - 1) * kRowGap;
        const qreal room = size.height() - kPad - y - (closing ? closingH + kGap : 0);
        // rowsHeight keeps the full need while the rectangle gets what fits. If the rows need 130
        // and 90 is left, the area is 90 high and the rest is scrolled to. On a very small card
        // the room can turn negative, hence the floor of 0.
        l.rows = QRectF(x, y, w, std::clamp(room, 0.0, l.rowsHeight));
        y += l.rows.height() + kGap;
    }
    for (int i = 0; i < closing; ++i) l.closing << QRectF(x, y + i * (lineH + kLineGap), w, lineH);
    if (r.live.isEmpty() && r.last) placeLast(l, *r.last);
    return l;
}

// A mark drawn by a text face, in whole or in part (the card's own ✓, a → or •
// the user chose), stands on the baseline of the text beside it: the colour
// emoji font comes first in its font, and that font's ascent would set it
// above the letters. A colour emoji keeps the line's top, as it sits among
// the letters so.
void BalanceCard::placeLast(Layout &l, const Last &last) {
    // Needs at least one closing line; layoutOf() reserves one whenever it gets here.
    const QRectF &line = l.closing.first();
    const WFText::Prepared mark = WFText::prepare(last.emoji, lastMarkFont(last.emoji));
    const qreal baseline = line.top() + WFText::prepare(last.text, lastTextFont(), line.width(), 1).ascent;
    // With a line top of 200, a text ascent of 11 and a mark ascent of 14, the baseline is 211 and
    // a text mark starts at 197.
    l.lastMark = QPointF(line.left(), WFFont::drawnAsEmoji(last.emoji) ? line.top() : baseline - mark.ascent);
    l.lastText = QPointF(line.left() + mark.block.width + 6, line.top());
    l.lastTextWidth = line.width() - mark.block.width - 6;
}

QFont BalanceCard::lastMarkFont(const QString &mark) { return WFFont::emojiText(mark, 12); }
QFont BalanceCard::lastTextFont() { return lastFont(); }

QSize BalanceCard::sizeHint() const { return QSize(308, 300); }

void BalanceCard::refresh() {
    Readout r = readout();
    // An unchanged snapshot costs neither a layout nor a repaint.
    if (r == shown_) return;
    shown_ = std::move(r);
    relayout();
    // The rows are a separate widget and may keep their size, so they are told to repaint
    // explicitly.
    rows_->update();
    update();
}

void BalanceCard::resizeEvent(QResizeEvent *) { relayout(); }

// The new layout has to be stored first, as the scroll area and the rows are both sized from it.
void BalanceCard::relayout() {
    layout_ = layoutOf(shown_, size());
    scroll_->setGeometry(layout_.rows.toAlignedRect());
    scroll_->setVisible(!layout_.rows.isEmpty());
    const qreal fraction = layout_.rows.top() - std::floor(layout_.rows.top());
    // The scroll area starts at the whole pixel above the layout's top, so the rows need the lost
    // fraction as extra height. With a top of 150.4 and rows 60 high, the widget becomes
    // ceil(60.4) = 61 high.
    rows_->resize(int(layout_.rows.width()), int(std::ceil(fraction + layout_.rowsHeight)));
}

void BalanceCard::paintEvent(QPaintEvent *) {
    const Readout &r = shown_;
    const Layout &l = layout_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(l.frame, 20, 20);
    p.fillPath(shape, WFTheme::surface);
    p.setPen(QPen(QBrush(WFTheme::borderGradient(l.frame)), 1));
    p.drawPath(shape);

    WFText::draw(p, l.title, 0, QStringLiteral("TODAY'S BALANCE"), headFont(), WFTheme::inkMuted);
    WFText::drawTabular(p, l.blocks, r.blocks, blocksFont(), WFTheme::inkMuted);
    for (int i = 0; i < l.tiles.size(); ++i) {
        const QRectF &t = l.tiles[i];
        QPainterPath tp;
        tp.addRoundedRect(t, 11, 11);
        p.fillPath(tp, WFTheme::white(0.035));
        WFText::drawCentered(p, QPointF(t.center().x(), t.top() + l.tileValueY), r.tiles[i].value, valueFont(),
                             r.tiles[i].tint);
        WFText::drawCentered(p, QPointF(t.center().x(), t.top() + l.tileLabelY), r.tiles[i].label, labelFont(),
                             WFTheme::inkMuted);
    }

    // Makes the same choice between live lines and last activity as layoutOf(), so `closing` holds
    // the rectangles that belong to the texts drawn here.
    if (!r.live.isEmpty()) {
        for (int i = 0; i < r.live.size() && i < l.closing.size(); ++i) {
            const QRectF &line = l.closing[i];
            WFSymbol::draw(p, QStringLiteral("sparkles"), QPointF(line.left() + 5, line.center().y()), 10,
                           WFTheme::mint);
            WFText::draw(p, QPointF(line.left() + 16, line.top()), line.width() - 16, r.live[i], liveFont(),
                         WFTheme::mint, Qt::AlignLeft, 1);
        }
    } else if (r.last && !l.closing.isEmpty()) {
        WFText::draw(p, l.lastMark, 0, r.last->emoji, lastMarkFont(r.last->emoji), WFTheme::ink);
        WFText::draw(p, l.lastText, l.lastTextWidth, r.last->text, lastFont(), WFTheme::inkMuted, Qt::AlignLeft, 1);
    }
}

#include "balance_card.moc"
