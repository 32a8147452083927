/*
 * Shows the locked-day column and passes the user's choice on to the app. Model signals and
 * showing the screen lead to refresh, which gathers facts and, if they differ from the kept ones,
 * calls relayout; a resize goes straight to relayout with the kept facts. The static column and
 * layout turn facts and a size into a value without touching the widget, and painting only reads
 * that value. Button presses come back through act, while the hold calls overrideDay directly.
 */
#include "screens/day_off_screen.h"

#include "kit/hold_to_unlock.h"
#include "kit/theme.h"
#include "model/brain.h"
#include "ports/app_actions.h"

#include <QPainter>

DayOffScreen::DayOffScreen(const Brain &b, AppActions &app, const Clock &clock, QWidget *parent)
    : QWidget(parent),
      b_(b),
      app_(app),
      clock_(clock),
      buttons_(this, [this](const PaintedButton &button) { act(button); }, &clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Parented to this screen, so Qt deletes it with the screen. It must exist before relayout
    // runs, which sets its geometry.
    hold_ = new HoldToUnlock(
        clock_, [this] { app_.overrideDay(); }, QStringLiteral("Work anyway \u00b7 hold 3s"), this);
    hold_->setAccessibleName(hold_->label());
    buttons_.includeChild(hold_);
    // Whatever the day model publishes (the lock's reason, the records, the ideas' sources);
    // laid out again only when what the screen shows has changed.
    connect(&b_, &Brain::changed, this, &DayOffScreen::refresh);
    connect(&b_, &Brain::catalogChanged, this, &DayOffScreen::refresh);
    // Filled directly instead of through refresh: a child widget starts out hidden, and refresh
    // would return without reading anything.
    facts_ = facts();
    relayout();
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

DayOffScreen::Facts DayOffScreen::facts() const {
    Facts f;
    f.isReset = b_.dayOffReason().isReset();
    // Depends on the clock as well as the history, so the same records can give another line in a
    // new week.
    f.weekLine = weekLine(Engine::fullDaysThisWeek(b_.history(), clock_.now(), int(b_.cap()), b_.workdays()));
    f.ideas = app_.radarMissions(4);
    f.live = app_.hasLiveAudibles();
    f.breakMin = b_.breakMin();
    return f;
}

DayEndColumn DayOffScreen::column(const Facts &f) {
    const Variant v = variant(f.isReset);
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
    c.smallLine = f.weekLine;
    c.card = RadarMissionsCard(f.ideas, f.live);
    // The order here is the order on screen, left to right. The last value of each entry is the
    // Act that returns to act as a plain int.
    c.buttons = {
        {QStringLiteral("sendToPhoneAndCloseUp"),
         BigButtonStyle{QStringLiteral("Send to Phone & Close Up"), QStringLiteral("iphone.and.arrow.forward"),
                        WFTheme::mint, true, false},
         sendToPhoneAndCloseUp},
        {QStringLiteral("breakNow"),
         BigButtonStyle{spinTitle(f.breakMin), QStringLiteral("sparkles"), WFTheme::mint, false, false}, breakNow},
        {QStringLiteral("closeDay"),
         BigButtonStyle{QStringLiteral("Close Window"), QString(), WFTheme::mint, false, false}, closeDay},
    };
    return c;
}

DayOffScreen::Layout DayOffScreen::layout(const Facts &facts, const QSizeF &size) {
    Layout l;
    l.column = column(facts);
    const qreal pad = 40;
    // A screen 1000 wide gives a limit of 1000 - 80 = 920. The floor of 1 keeps the limit positive
    // while the widget is narrower than its padding.
    const qreal width = l.column.naturalWidth(qMax<qreal>(1, size.width() - 2 * pad));
    const qreal h = l.column.height(width);
    // Centred; when it does not fit, the ways out at the bottom stay whole.
    const qreal top = h <= size.height() - 16 ? (size.height() - h) / 2 : size.height() - 8 - h;
    l.main = l.column.layout(size.width() / 2.0, top, width);
    l.hold = QRect(l.main.hold.topLeft().toPoint(), QSize(int(HoldToUnlock::fullWidth), int(HoldToUnlock::height)));
    l.buttons = l.column.paintedButtons(l.main);
    return l;
}

void DayOffScreen::refresh() {
    // A screen the overlay has put aside reads nothing until it shows again.
    if (parentWidget() && isHidden()) return;
    Facts now = facts();
    // Equal facts end here, so a model signal that changes nothing on this screen costs no layout
    // or repaint.
    if (now == facts_) return;
    facts_ = std::move(now);
    relayout();
}

// Catches up on the changes that refresh ignored while the screen was hidden.
void DayOffScreen::showEvent(QShowEvent *) { refresh(); }

// Updates the layout, the button targets and the hold's geometry together, so that clicks land on
// what is painted. Needs facts_ to be current, as it does not read the model.
void DayOffScreen::relayout() {
    layout_ = layout(facts_, size());
    buttons_.set(layout_.buttons);
    if (hold_->geometry() != layout_.hold) hold_->setGeometry(layout_.hold);
    update();
}

void DayOffScreen::resizeEvent(QResizeEvent *) { relayout(); }

void DayOffScreen::act(const PaintedButton &b) {
    switch (Act(b.action)) {
        case sendToPhoneAndCloseUp:
            app_.sendToPhoneAndCloseUp();
            break;
        case breakNow:
            app_.breakNow();
            break;
        case closeDay:
            app_.closeDay();
            break;
    }
}

void DayOffScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    layout_.column.paint(p, layout_.main);
    // Drawn after the column, so the focus mark lies on top of the buttons.
    buttons_.paintFocus(p);
}
