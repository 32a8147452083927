#include "workspace/dashboard/dashboard.h"

#include "ports/app_actions.h"
#include "engine/clock_text.h"
#include "engine/sun.h"
#include "model/brain.h"
#include "model/day_editor.h"
#include "platform/core/clock.h"
#include "kit/emblems.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"
#include "brief_reader/briefing_view.h"
#include "platform/opener/desktop_opener.h"
#include "workspace/dashboard/balance_card.h"
#include "workspace/dashboard/stage_card.h"
#include "workspace/dashboard/today_plan_column.h"

#include <QLocale>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <utility>

namespace {
constexpr qreal kGap = 14, kLeftW = 308;
}  // namespace

Dashboard::Dashboard(const Brain &b, AppActions &app, const Clock &clock, Opener *opener, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock) {
    if (!opener) {
        ownOpener_ = std::make_unique<DesktopOpener>();
        opener = ownOpener_.get();
    }
    setMinimumSize(minimumSize);
    // The window opens with the focus on the top bar, not in a text field: a field takes
    // it when clicked or tabbed to (an idle blinking cursor repaints twice a second).
    // Tab goes from there through every button in reading order: the top bar, then the
    // columns from the left.
    bar_ = new TopBarView([this](TopBar::Button button) { press(button); }, this);
    bar_->setFocus();
    stage_ = new LiveStageCard(b, app, clock, this);
    balance_ = new BalanceCard(b, this);
    plan_ = new TodayPlanColumnView(b, app, this);
    brief_ = new BriefingView(clock, *opener, this);
    second_.setSingleShot(true);
    QObject::connect(&second_, &QTimer::timeout, this, [this] {
        refreshClock();
        armClock(true);
    });
    // The agent watcher's readings move with every tick of a work block and
    // only the stage card shows them: such a change repaints that card alone.
    auto reading = [this] { readingChanged_ = true; };
    QObject::connect(&b_, &Brain::agentStateChanged, this, reading);
    QObject::connect(&b_, &Brain::stareSecondsChanged, this, reading);
    QObject::connect(&b_, &Brain::keystrokesPerMinChanged, this, reading);
    QObject::connect(&b_, &Brain::microwaveWarningLeftChanged, this, reading);
    // Model changes: repaint the painted parts; the brief card's inputs follow.
    auto changed = [this] { modelChanged(); };
    QObject::connect(&b_, &Brain::changed, this, changed);
    QObject::connect(&b_, &Brain::catalogChanged, this, changed);
    listToday();
    refreshBrief();
    relayout();
}

Dashboard::~Dashboard() = default;

TopBar::Facts Dashboard::topBar() const {
    TopBar::Facts t;
    t.syncBadge = app_.phoneSynced();
    t.elastic = b_.isElastic();
    if (!b_.houseStats().isEmpty()) {
        const qint64 n = b_.roomsNeedingYou();
        t.roomsNeedYou = n >= 1;
        t.rooms = n < 1 ? QStringLiteral("Rooms") : QStringLiteral("Rooms (%1)").arg(n);
    }
    return t;
}

QString Dashboard::sunWindowText() const {
    const QDateTime now = clock_.now();
    const Engine::SunTimes sun = Engine::sunOnHouse(now, b_.catalog(), b_.cal());
    return ::sunWindowText(sun, b_.cal().startOfDay(now), b_.cal(), QLocale());
}

BriefingInputs Dashboard::briefInputs() const {
    const bool script = app_.briefScript().has_value();
    BriefingInputs in;
    in.text = b_.briefing();
    in.writing = b_.briefRunning();
    in.empty = script ? QStringLiteral("Scheduled to run automatically each morning after 5:00 AM.")
                      : QStringLiteral(
                            "Connect an AI brief writer in Settings \u203a Your AI, or copy/paste a daily "
                            "prompt anytime.");
    in.maxHeight = BriefingInputs::unbounded;
    in.editionLabel = QStringLiteral("MORNING EDITION");
    in.daylightSummary = sunWindowText();
    in.fallbackEvents = todayRows_;
    in.fallbackLacks = todayLacks_;
    const qint64 n = b_.didCount();
    in.fallbackBreakSummary = QStringLiteral("%1 off-screen break%2 completed today (%3 min).")
                                  .arg(n)
                                  .arg(n == 1 ? QString() : QStringLiteral("s"))
                                  .arg(b_.breakMinutes());
    const QList<Brain::RoomStat> rooms = b_.houseStats();
    if (!rooms.isEmpty()) in.fallbackRoomCue = QStringLiteral("Top room on radar: ") + rooms.first().title;
    AppActions &app = app_;
    if (script && !b_.briefRunning()) in.onRefresh = [&app] { app.rewriteBriefing(); };
    if (!script) {
        in.onCopyPrompt = [&app] { app.copyBriefRequest(); };
        in.onPaste = [&app] { app.pasteBrief(); };
    }
    if (b_.stage() != Stage::morning) in.onExpandFullscreen = [&app] { app.showMorningAgain(); };
    in.statusBanner = b_.briefMsg();
    return in;
}

namespace {
// Whether the card would show the same: the texts, and which chips have a callback.
bool sameInputs(const BriefingInputs &a, const BriefingInputs &b) {
    return a.text == b.text && a.writing == b.writing && a.empty == b.empty && a.maxHeight == b.maxHeight &&
           a.editionLabel == b.editionLabel && a.daylightSummary == b.daylightSummary &&
           a.fallbackEvents == b.fallbackEvents && a.fallbackLacks == b.fallbackLacks &&
           a.fallbackBreakSummary == b.fallbackBreakSummary &&
           a.fallbackRoomCue == b.fallbackRoomCue && bool(a.onRefresh) == bool(b.onRefresh) &&
           bool(a.onCopyPrompt) == bool(b.onCopyPrompt) && bool(a.onPaste) == bool(b.onPaste) &&
           bool(a.onExpandFullscreen) == bool(b.onExpandFullscreen) && a.statusBanner == b.statusBanner;
}
}  // namespace

void Dashboard::listToday() {
    app_.listDay(0, [self = QPointer<Dashboard>(this)](const DayList &list) {
        if (self) self->tookToday(list);
    });
}

// The card shows the first few: only they are kept.
void Dashboard::tookToday(const DayList &list) {
    QList<QHash<QString, QString>> rows = eventRows(list.events, BriefingInputs::shownEvents);
    QString lacks = dayLacksText(list.leftOut);
    if (rows == todayRows_ && lacks == todayLacks_) return;
    todayRows_ = std::move(rows);
    todayLacks_ = std::move(lacks);
    if (!asleep_) refreshBrief();
}

void Dashboard::refreshBrief() {
    BriefingInputs in = briefInputs();
    // Handing the card equal inputs would still lay it out and repaint it: skip that.
    if (briefFed_ && sameInputs(in, brief_->inputs())) return;
    briefFed_ = true;
    brief_->setInputs(std::move(in));
}

void Dashboard::refreshClock() {
    stage_->refresh();
    // Of the top bar only the brand group's sync badge can change with time (the
    // relay's address and token found where no one says when they change).
    refreshSyncBadge();
    // The brief card reads the clock by the minute at most (its day, the calendar's events).
    const qint64 minute = clock_.now().toSecsSinceEpoch() / 60;
    if (minute == briefMinute_) return;
    briefMinute_ = minute;
    listToday();
    refreshBrief();
    brief_->clockMoved();
}

void Dashboard::relayChanged() {
    // Hidden, the badge is read again when the workspace is seen.
    if (!asleep_) refreshSyncBadge();
}

void Dashboard::refreshSyncBadge() {
    if (app_.phoneSynced() == layout_.top.facts.syncBadge) return;
    relayout();
    update(QRect(0, 0, std::min(width(), 420), int(std::ceil(TopBar::top + TopBar::height()))));
}

QColor Dashboard::glowColor() const { return b_.stage() == Stage::onBreak ? WFTheme::mint : WFTheme::amber; }


Dashboard::Layout Dashboard::layoutOf(const TopBar::Facts &facts, QSize size, int stageHeight) {
    Layout l;
    l.top = TopBar::layoutOf(facts, size.width());
    const qreal side = TopBar::side;
    const qreal top = TopBar::top + TopBar::height() + kGap;
    const qreal colH = std::max<qreal>(0, size.height() - side - top);
    l.stage = QRectF(side, top, kLeftW, stageHeight).toRect();
    l.balance = QRectF(side, top + stageHeight + kGap, kLeftW, std::max<qreal>(0, colH - stageHeight - kGap)).toRect();
    const qreal planX = side + kLeftW + kGap;
    l.plan = QRectF(planX, top, TodayPlanColumnView::columnWidth, colH).toRect();
    const qreal briefX = planX + TodayPlanColumnView::columnWidth + kGap;
    l.brief = QRectF(briefX, top, std::max<qreal>(0, size.width() - side - briefX), colH)
                  .toRect()
                  .marginsAdded(BriefingView::shadowMargins());
    return l;
}

void Dashboard::resizeEvent(QResizeEvent *) { relayout(); }

void Dashboard::relayout() {
    layout_ = layoutOf(topBar(), size(), stage_->sizeHint().height());
    glow_ = glowColor();
    stage_->setGeometry(layout_.stage);
    balance_->setGeometry(layout_.balance);
    plan_->setGeometry(layout_.plan);
    brief_->setGeometry(layout_.brief);
    bar_->setGeometry(0, 0, width(), int(std::ceil(TopBar::top + TopBar::height() + 4)));
    bar_->setBar(layout_.top);
    bar_->update();
}

void Dashboard::press(TopBar::Button button) {
    switch (button) {
        case TopBar::Button::elastic:  // the active segment does nothing; the other switches once
            if (!b_.isElastic()) app_.toggleWorkMode();
            break;
        case TopBar::Button::classic:
            if (b_.isElastic()) app_.toggleWorkMode();
            break;
        case TopBar::Button::rooms:
            app_.showHouse();
            break;
        case TopBar::Button::settings:
            app_.showSettings();
            break;
    }
}

void Dashboard::modelChanged() {
    const bool reading = std::exchange(readingChanged_, false);
    if (!seen()) {
        sleep();
        return;
    }
    if (asleep_) {
        wake();
        return;
    }
    if (reading) {
        stage_->refresh();
        return;
    }
    followModel();
    armClock(false);
}

void Dashboard::followModel() {
    // Each part repaints only when what it shows changed: a full repaint paints every
    // card again.
    stage_->refresh();
    if (topBar() != layout_.top.facts || glowColor() != glow_ || stage_->sizeHint().height() != stage_->height()) {
        relayout();
        update();
    }
    balance_->refresh();
    listToday();
    refreshBrief();
}

void Dashboard::showEvent(QShowEvent *e) {
    shown_ = true;
    // Restored from the task bar: only the clock's readings can have moved.
    if (!e->spontaneous() && !b_.briefing()) app_.dayEditor().loadBriefing();
    // Fed again once shown: the card lays its page out as far as its body, now sized, shows.
    briefFed_ = false;
    armClock(true);
}

// Also when the window is minimised (a spontaneous hide).
void Dashboard::hideEvent(QHideEvent *) {
    shown_ = false;
    sleep();
}

bool Dashboard::underBreakScreens(const Brain &b) {
    if (b.peek()) return true;
    switch (b.stage()) {
        case Stage::workReady:
        case Stage::working:
        case Stage::workPaused:
            return false;
        case Stage::morning:
            return !b.awayUntil();
        default:
            return true;
    }
}

bool Dashboard::seen() const { return shown_ && isVisible() && !underBreakScreens(b_); }

void Dashboard::sleep() {
    second_.stop();
    brief_->setCovered(true);
    asleep_ = true;
}

void Dashboard::wake() {
    asleep_ = false;
    brief_->setCovered(false);
    followModel();
    refreshClock();
    armClock(true);
}

void Dashboard::armClock(bool restart) {
    if (!seen()) {
        sleep();
        return;
    }
    if (asleep_) {
        wake();
        return;
    }
    const StageTexts::StageFacts f = StageTexts::StageFacts::ofStage(b_);
    const bool countdown = f.stage == Stage::onBreak || (f.stage == Stage::working && (!f.elastic || f.snoozed));
    if (!restart && second_.isActive() && countdown == countingDown_) return;
    countingDown_ = countdown;
    const qint64 intoMinute = clock_.now().toMSecsSinceEpoch() % 60000;
    second_.start(countdown ? 1000 : int(60000 - intoMinute) + 20);
}

void Dashboard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), WFTheme::canvas);
    QRadialGradient glow(QPointF(0, 0), 520);
    glow.setColorAt(20.0 / 520, WFTheme::alpha(glow_, 0.09));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), glow);
    // The top bar and the cards paint themselves over this.
}

void Dashboard::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        window()->close();
        return;
    }
    QWidget::keyPressEvent(e);
}

