#include "screens/day_off_screen.h"

#include "ports/app_actions.h"
#include "model/brain.h"
#include "kit/hold_to_unlock.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

DayOffScreen::DayOffScreen(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.overrideDay(); }, QStringLiteral("Work anyway \u00b7 hold 3s"), this);
    // The variant follows the lock's reason; the week line follows the records.
    for (auto signal : {&Brain::dayOffReasonChanged, &Brain::historyChanged, &Brain::catalogChanged})
        connect(&b_, signal, this, [this] { update(); });
}

DayOffScreen::Variant DayOffScreen::variant(bool isReset) {
    if (isReset)
        return {QStringLiteral("leaf.fill"), WFTheme::mint, QStringLiteral("WEEKLY RESET DAY"),
                QStringLiteral("Reset day. No agents."),
                QStringLiteral("Step outside, see your people, and recharge away from the keyboard.")};
    return {QStringLiteral("moon.stars.fill"), WFTheme::violet, QStringLiteral("CAPACITY REACHED"),
            QStringLiteral("Work's done for today."),
            QStringLiteral("Close the laptop \u2014 the rest of the day belongs to real life.")};
}

QString DayOffScreen::weekLine(const Engine::FullDays &days) {
    return QStringLiteral("%1 of %2 full workdays completed this week").arg(days.full).arg(days.workdays);
}

QString DayOffScreen::spinTitle(qint64 breakMin) { return QStringLiteral("Spin a %1m Break").arg(breakMin); }

DayEndColumn DayOffScreen::column() {
    const QDateTime now = clock_.now();
    const Variant v = variant(b_.dayOffReason().isReset());
    DayEndColumn c;
    c.symbol = v.symbol;
    c.accent = v.accent;
    c.medallionSize = 74;
    c.kicker = v.kicker;
    c.kickerTracking = 1.5;
    c.headline = v.headline;
    c.headlineSize = 46;
    c.body = v.body;
    c.bodySize = 18;
    c.smallLine = weekLine(Engine::fullDaysThisWeek(b_.history(), now, int(b_.cap()), b_.workdays()));
    c.card = RadarMissionsCard(app_.radarMissions(4), app_.hasLiveAudibles());
    c.buttons = {
        {QStringLiteral("sendToPhoneAndCloseUp"),
         BigButtonStyle{QStringLiteral("Send to Phone & Close Up"), QStringLiteral("iphone.and.arrow.forward"),
                        WFTheme::mint, true, false},
         [this] { app_.sendToPhoneAndCloseUp(); }},
        {QStringLiteral("breakNow"),
         BigButtonStyle{spinTitle(b_.breakMin()), QStringLiteral("sparkles"), WFTheme::mint, false, false},
         [this] { app_.breakNow(); }},
        {QStringLiteral("closeDay"),
         BigButtonStyle{QStringLiteral("Close Window"), QString(), WFTheme::mint, false, false},
         [this] { app_.closeDay(); }},
    };
    return c;
}

void DayOffScreen::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void DayOffScreen::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }

void DayOffScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    regions_.clear();
    const DayEndColumn c = column();
    const qreal pad = 40;
    const qreal width = c.naturalWidth(qMax<qreal>(1, this->width() - 2 * pad));
    const qreal h = c.height(width);
    // Centred; when it does not fit, the ways out at the bottom stay whole.
    const qreal top = h <= height() - 16 ? (height() - h) / 2 : height() - 8 - h;
    const QRectF hold = c.paint(p, this->width() / 2.0, top, width, regions_);
    const QPoint holdPos = hold.topLeft().toPoint();
    if (hold_->pos() != holdPos) hold_->move(holdPos);
}
