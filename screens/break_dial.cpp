#include "screens/break_dial.h"
#include "kit/dial_arc.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "kit/big_button.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/hold_to_unlock.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

BreakDial::BreakDial(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.unlock(); }, QStringLiteral("Hold 3s for emergency unlock"), this);
    second_.setInterval(1000);
    connect(&second_, &QTimer::timeout, this, [this] { update(); });
    // Between the seconds, only what the dial reads from the model calls for a repaint.
    for (auto signal : {&Brain::endAtChanged, &Brain::actChanged, &Brain::activeBreakMinChanged,
                        &Brain::dingNoteChanged, &Brain::houseLiveChanged, &Brain::catalogChanged})
        connect(&b_, signal, this, [this] { update(); });
}

void BreakDial::showEvent(QShowEvent *) {
    second_.start();  // the timeline starts when the screen is shown
    update();
}
void BreakDial::hideEvent(QHideEvent *) { second_.stop(); }
void BreakDial::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void BreakDial::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

BreakDial::Readout BreakDial::readout(const QDateTime &now) const {
    Readout r;
    const QDateTime end = b_.endAt();
    r.remaining = end.isValid() ? qMax(0.0, now.msecsTo(end) / 1000.0) : 0.0;
    const double length = b_.effectiveBreakLen();
    const double denominator = length >= 60 ? length : 60;
    r.progress = qBound(0.02, r.remaining / denominator, 1.0);
    r.time = AppActions::fmt(r.remaining);
    const auto &act = b_.act();
    r.emoji = act ? act->emoji : QStringLiteral("🌿");
    r.title = act ? act->name : QStringLiteral("Break");
    r.how = act ? act->how : QString();
    if (act) {
        const Rgb c = b_.tint(act->category);
        r.tint = QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    } else {
        r.tint = WFTheme::mint;
    }
    const QString note = b_.dingNote();
    r.showReminder = !note.isEmpty();
    r.reminder = QString(note).remove(QStringLiteral("\u231a "));
    if (act && Engine::isRoom(*act) && !b_.houseLive().isEmpty()) {
        const auto &first = b_.houseLive().first();
        r.household = QStringLiteral("🧹 ") + first.who + QStringLiteral(" is tackling ") + first.room.toLower() +
                      QStringLiteral(" right now \u2014 divide and conquer.");
    }
    return r;
}

void BreakDial::paintEvent(QPaintEvent *) {
    const Readout r = readout(clock_.now());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    const double W = width(), cx = W / 2;

    // Measure the column.
    const QString pill = QStringLiteral("OFF-SCREEN BREAK \u00b7 IN YOUR CALENDAR");
    const QFont pillFont = WFFont::tracked(WFFont::rounded(11, WFFont::Heavy), 1.5);
    const WFText::Block pillText = WFText::measure(pill, pillFont);
    const double pillW = 14 + 7 + 7 + pillText.width + 14, pillH = qMax(7.0, pillText.height) + 14;
    const QFont titleFont = WFFont::rounded(42, WFFont::Black);
    const double textW = qMax(100.0, W - 80);
    const QFont howFont = WFFont::rounded(19);
    const QFont remFont = WFFont::rounded(14, WFFont::Medium);
    const WFText::Block remBlock = r.showReminder ? WFText::measure(r.reminder, remFont) : WFText::Block{};
    const QFont houseFont = WFFont::rounded(15, WFFont::Semibold);
    const WFText::Block houseBlock =
        r.household.isEmpty() ? WFText::Block{} : WFText::measure(r.household, houseFont, textW);
    BigButtonStyle early{QStringLiteral("Done Early"), QStringLiteral("checkmark"), WFTheme::mint, false, false};
    BigButtonStyle more{QStringLiteral("10 More Min"), QStringLiteral("plus"), WFTheme::mint, false, false};
    const QSizeF es = BigButton::capsuleSize(early), ms = BigButton::capsuleSize(more);
    const double rowH = qMax(es.height(), ms.height()), rowW = es.width() + 14 + ms.width();

    // The column is centred and must keep a margin of 24 above and below, so that the ways
    // out stay whole on screen. When it does not fit, the how text gives up lines first (down
    // to one, elided), then the gaps (down to half), the title (down to one line), the how
    // text's last line, the dial's size (down to half) and last the margins.
    const double margin = 24, fullGap = 24, fullDial = 340;
    const double howLineH = QFontMetricsF(howFont).height(), titleLineH = QFontMetricsF(titleFont).height();
    QList<double> fixed{pillH, 4 + rowH, HoldToUnlock::height};
    if (r.showReminder) fixed << qMax(remBlock.height, 16.0);
    if (!r.household.isEmpty()) fixed << houseBlock.height;
    const int gaps = int(fixed.size()) + 1;  // the dial and the title block are items too
    double fixedH = 0;
    for (double h : fixed) fixedH += h;
    int howLines = r.how.isEmpty() ? 0 : WFText::measure(r.how, howFont, 680).lines;
    int titleLines = WFText::measure(r.title, titleFont, textW).lines;
    double gap = fullGap, dialSide = fullDial;
    const auto columnH = [&] {
        return fixedH + dialSide + titleLines * titleLineH + (howLines > 0 ? 8 + howLines * howLineH : 0) + gaps * gap;
    };
    const double room = height() - 2 * margin;
    const auto over = [&] { return columnH() - room; };
    while (howLines > 1 && over() > 0) --howLines;
    if (over() > 0) gap = qMax(fullGap / 2, fullGap - over() / gaps);
    while (titleLines > 1 && over() > 0) --titleLines;
    if (howLines > 0 && over() > 0) howLines = 0;
    if (over() > 0) dialSide = qMax(fullDial / 2, fullDial - over());
    const double scale = dialSide / fullDial;
    const WFText::Block titleBlock = WFText::measure(r.title, titleFont, textW, titleLines);
    const WFText::Block howBlock = howLines > 0 ? WFText::measure(r.how, howFont, 680, howLines) : WFText::Block{};
    const double titleH = titleBlock.height + (howLines > 0 ? 8 + howBlock.height : 0);
    const double total = columnH();
    // Centred; taller than the screen, the ways out at the bottom stay and the pill goes first.
    double y = qMin(height() / 2.0 - total / 2, height() - total);

    // 1. Status pill.
    {
        const QRectF box(cx - pillW / 2, y, pillW, pillH);
        QPainterPath cap;
        cap.addRoundedRect(box, pillH / 2, pillH / 2);
        p.fillPath(cap, WFTheme::alpha(WFTheme::mint, 0.1));
        p.setPen(QPen(WFTheme::alpha(WFTheme::mint, 0.28), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), pillH / 2 - 0.5, pillH / 2 - 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(WFTheme::mint);
        p.drawEllipse(QPointF(box.left() + 14 + 3.5, box.center().y()), 3.5, 3.5);
        WFText::draw(p, QPointF(box.left() + 14 + 7 + 7, box.center().y() - pillText.height / 2), 0, pill, pillFont,
                     WFTheme::mint);
        y += pillH + gap;
    }
    // 2. The dial.
    {
        const QPointF c(cx, y + dialSide / 2);
        p.save();
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
        QRadialGradient halo(c, 190, c, 20);
        halo.setColorAt(0, WFTheme::alpha(r.tint, 0.16));
        halo.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(c, 170, 170);
        const QRectF ring(c.x() - 144, c.y() - 144, 288, 288);
        // Colours run clockwise from the top: mint 0.45, the tint, mint.
        WFDialArc::paint(
            p, ring, r.progress,
            {11, WFTheme::white(0.07), {{0, WFTheme::alpha(WFTheme::mint, 0.45)}, {0.5, r.tint}, {1, WFTheme::mint}}});
        // Centre: glyph tile and time.
        const QFont timeFont = WFFont::rounded(74, WFFont::Black);
        const double timeH = QFontMetricsF(timeFont).height();
        const double colH = 72 + 8 + timeH;
        const QRectF tile(c.x() - 36, c.y() - colH / 2, 72, 72);
        QPainterPath tp;
        tp.addRoundedRect(tile, 20, 20);
        p.fillPath(tp, WFTheme::white(0.06));
        p.setPen(QPen(WFTheme::white(0.12), 1));
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);
        WFActivityGlyphText::paint(p, tile.center(), r.emoji, 42);
        const double tw = WFText::tabularWidth(r.time, timeFont);
        WFText::drawTabular(p, QPointF(c.x() - tw / 2, tile.bottom() + 8), r.time, timeFont, WFTheme::ink);
        p.restore();
        y += dialSide + gap;
    }
    // 3. Title block.
    WFText::draw(p, QPointF(cx - textW / 2, y), textW, r.title, titleFont, WFTheme::ink, Qt::AlignHCenter, titleLines);
    if (howLines > 0)
        WFText::draw(p, QPointF(cx - 340, y + titleBlock.height + 8), 680, r.how, howFont, WFTheme::inkMuted,
                     Qt::AlignHCenter, howLines);
    y += titleH + gap;
    // 4. Reminder row.
    if (r.showReminder) {
        const QString sym = QStringLiteral("applewatch.radiowaves.left.and.right");
        const QSizeF ic = WFSymbol::extent(sym, 13);
        const double rowH2 = qMax(remBlock.height, 16.0);
        const double w = ic.width() + 7 + remBlock.width;
        WFSymbol::draw(p, sym, QPointF(cx - w / 2 + ic.width() / 2, y + rowH2 / 2), 13, WFTheme::mint);
        WFText::draw(p, QPointF(cx - w / 2 + ic.width() + 7, y + rowH2 / 2 - remBlock.height / 2), 0, r.reminder,
                     remFont, WFTheme::inkMuted);
        y += rowH2 + gap;
    }
    // 5. Household line.
    if (!r.household.isEmpty()) {
        WFText::draw(p, QPointF(cx - textW / 2, y), textW, r.household, houseFont, WFTheme::mint, Qt::AlignHCenter);
        y += houseBlock.height + gap;
    }
    // 6. Buttons.
    y += 4;
    const QRectF er(cx - rowW / 2, y + (rowH - es.height()) / 2, es.width(), es.height());
    const QRectF mr(er.right() + 14, y + (rowH - ms.height()) / 2, ms.width(), ms.height());
    BigButton::paint(p, er, early);
    BigButton::paint(p, mr, more);
    regions_.add(QStringLiteral("finishEarly"), er, [this] { app_.finishEarly(); });
    regions_.add(QStringLiteral("extendBreak"), mr, [this] { app_.extendBreak(); });
    y += rowH + gap;
    // 7. Hold to unlock (a child control).
    const QPoint holdPos(qRound(cx - HoldToUnlock::fullWidth / 2), qRound(y));
    if (hold_->pos() != holdPos) hold_->move(holdPos);
}
