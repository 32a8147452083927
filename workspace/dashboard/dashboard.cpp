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
#include <QMouseEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <utility>

namespace {
constexpr qreal kTop = 26, kSide = 20, kGap = 14, kLeftW = 308;

QFont buttonFont() { return WFFont::rounded(12, WFFont::Semibold); }

// A capsule button of the top bar: symbol and title; returns its rectangle.
QRectF capsuleButton(QPainter &p, qreal right, qreal centreY, const QString &icon, const QString &title,
                     const QColor &fill, const QColor &border, const QColor &fg) {
    const qreal tw = QFontMetricsF(buttonFont()).horizontalAdvance(title);
    const qreal h = QFontMetricsF(buttonFont()).height() + 12;
    const qreal w = 11 + 12 + 5 + tw + 11;
    const QRectF r(right - w, centreY - h / 2, w, h);
    QPainterPath cap;
    cap.addRoundedRect(r, h / 2, h / 2);
    p.fillPath(cap, fill);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath inner;
    inner.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), h / 2 - 0.5, h / 2 - 0.5);
    p.drawPath(inner);
    WFSymbol::draw(p, icon, QPointF(r.left() + 11 + 6, centreY), 11, fg);
    WFText::draw(p, QPointF(r.left() + 11 + 12 + 5, centreY - (h - 12) / 2), 0, title, buttonFont(), fg);
    return r;
}
}  // namespace

Dashboard::Dashboard(const Brain &b, AppActions &app, const Clock &clock, Opener *opener, QWidget *parent)
    : QWidget(parent), b_(b), app_(app), clock_(clock) {
    if (!opener) {
        ownOpener_ = std::make_unique<DesktopOpener>();
        opener = ownOpener_.get();
    }
    setMinimumSize(minimumSize);
    // The window opens with the focus on itself, not in a text field: a field
    // takes it when clicked or tabbed to (an idle blinking cursor repaints twice a second).
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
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
    refreshBrief();
}

Dashboard::~Dashboard() = default;

Dashboard::TopBar Dashboard::topBar() const {
    TopBar t;
    t.syncBadge = app_.hasRelayCredentials();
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
    const QDateTime start = b_.cal().startOfDay(now);
    auto at = [&](double hours) {
        return shortClockTime(start.addSecs(qint64(std::llround(hours * 3600))).time(), QLocale());
    };
    return QStringLiteral("\u2600 ") + at(sun.rise) + QStringLiteral("\u2013") + at(sun.set);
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
    for (const DayEvent &e : app_.eventsToday(0))
        in.fallbackEvents << QHash<QString, QString>{{QStringLiteral("title"), e.title},
                                                     {QStringLiteral("calendar"), e.calendar},
                                                     {QStringLiteral("mine"), e.mine},
                                                     {QStringLiteral("when"), e.when}};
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
           a.fallbackEvents == b.fallbackEvents && a.fallbackBreakSummary == b.fallbackBreakSummary &&
           a.fallbackRoomCue == b.fallbackRoomCue && bool(a.onRefresh) == bool(b.onRefresh) &&
           bool(a.onCopyPrompt) == bool(b.onCopyPrompt) && bool(a.onPaste) == bool(b.onPaste) &&
           bool(a.onExpandFullscreen) == bool(b.onExpandFullscreen) && a.statusBanner == b.statusBanner;
}
}  // namespace

void Dashboard::refreshBrief() {
    BriefingInputs in = briefInputs();
    // Handing the card equal inputs would still lay it out and repaint it: skip that.
    if (briefFed_ && sameInputs(in, brief_->inputs())) return;
    briefFed_ = true;
    brief_->setInputs(std::move(in));
}

void Dashboard::refreshClock() {
    stage_->refresh();
    // Of the top bar only the brand group's sync badge can change with time.
    const bool badge = app_.hasRelayCredentials();
    const bool shownBadge = shownLook_ && shownLook_->top.syncBadge;
    if (badge != shownBadge) update(QRect(0, 0, std::min(width(), 420), int(std::ceil(kTop + topBarHeight()))));
    // The brief card reads the clock by the minute at most (its day, the calendar's events).
    const qint64 minute = clock_.now().toSecsSinceEpoch() / 60;
    if (minute == briefMinute_) return;
    briefMinute_ = minute;
    refreshBrief();
    brief_->clockMoved();
}

QColor Dashboard::glowColor() const { return b_.stage() == Stage::onBreak ? WFTheme::mint : WFTheme::amber; }

qreal Dashboard::topBarHeight() const { return std::max<qreal>(28, QFontMetricsF(buttonFont()).height() + 12); }

void Dashboard::resizeEvent(QResizeEvent *) {
    const qreal top = kTop + topBarHeight() + kGap;
    const qreal bottom = height() - kSide;
    const qreal colH = std::max<qreal>(0, bottom - top);
    const int stageH = stage_->sizeHint().height();
    stage_->setGeometry(QRectF(kSide, top, kLeftW, stageH).toRect());
    balance_->setGeometry(
        QRectF(kSide, top + stageH + kGap, kLeftW, std::max<qreal>(0, colH - stageH - kGap)).toRect());
    const qreal planX = kSide + kLeftW + kGap;
    plan_->setGeometry(QRectF(planX, top, TodayPlanColumnView::columnWidth, colH).toRect());
    const qreal briefX = planX + TodayPlanColumnView::columnWidth + kGap;
    const QMargins m = BriefingView::shadowMargins();
    const QRect briefRect = QRectF(briefX, top, std::max<qreal>(0, width() - kSide - briefX), colH).toRect();
    brief_->setGeometry(briefRect.marginsAdded(m));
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
    // Each part repaints only when what it shows changed: a full repaint lays out
    // every card's text again.
    if (shownLook_ != Look{topBar(), glowColor()}) update();
    if (stage_->sizeHint().height() != stage_->height()) resizeEvent(nullptr);
    stage_->refresh();
    balance_->refresh();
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

void Dashboard::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), WFTheme::canvas);
    QRadialGradient glow(QPointF(0, 0), 520);
    glow.setColorAt(20.0 / 520, WFTheme::alpha(glowColor(), 0.09));
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(rect(), glow);
    // Below the top bar only the background shows (the cards paint themselves):
    // a repaint there, as under the stage card every second, stops here.
    if (!e->rect().intersects(QRect(0, 0, width(), int(std::ceil(kTop + topBarHeight()))))) return;

    regions_.clear();
    const TopBar t = topBar();
    shownLook_ = Look{t, glowColor()};
    const qreal cy = kTop + topBarHeight() / 2;
    // Brand group.
    qreal x = kSide;
    WFWheelEmblem::paint(p, QPointF(x + 12, cy), 24);
    x += 24 + 9;
    const QFont brand = WFFont::rounded(16.5, WFFont::Black);
    WFText::draw(p, QPointF(x, cy - QFontMetricsF(brand).height() / 2), 0, QStringLiteral("Wrenfield"), brand,
                 WFTheme::ink);
    x += WFText::measure(QStringLiteral("Wrenfield"), brand).width + 9;
    if (t.syncBadge) {
        const QFont bf = WFFont::rounded(11, WFFont::Semibold);
        const QString text = QStringLiteral("Phone Synced");
        const qreal h = QFontMetricsF(bf).height() + 8;
        const QRectF r(x, cy - h / 2, 9 + 6 + 5 + QFontMetricsF(bf).horizontalAdvance(text) + 9, h);
        QPainterPath cap;
        cap.addRoundedRect(r, h / 2, h / 2);
        p.fillPath(cap, WFTheme::white(0.045));
        p.setPen(Qt::NoPen);
        p.setBrush(WFTheme::mint);
        p.drawEllipse(QPointF(r.left() + 9 + 3, cy), 3, 3);
        WFText::draw(p, QPointF(r.left() + 9 + 6 + 5, cy - QFontMetricsF(bf).height() / 2), 0, text, bf,
                     WFTheme::inkMuted);
    }

    // Right side, from the right edge: settings, rooms, the mode switch.
    qreal right = width() - kSide;
    const QRectF settings =
        capsuleButton(p, right, cy, QStringLiteral("slider.horizontal.3"), QStringLiteral("Settings"),
                      WFTheme::white(0.07), WFTheme::white(0.11), WFTheme::ink);
    AppActions &app = app_;
    regions_.add(QStringLiteral("settings"), settings, [&app] { app.showSettings(); });
    right = settings.left() - 12;
    if (t.rooms) {
        const QColor c = t.roomsNeedYou ? WFTheme::amber : QColor(Qt::white);
        const QRectF rooms =
            capsuleButton(p, right, cy, QStringLiteral("house.fill"), *t.rooms, WFTheme::alpha(c, 0.09),
                          WFTheme::alpha(c, 0.18), t.roomsNeedYou ? WFTheme::amber : WFTheme::ink);
        regions_.add(QStringLiteral("rooms"), rooms, [&app] { app.showHouse(); });
        right = rooms.left() - 12;
    }
    // Mode switch: two segments on a capsule.
    const QFont on = WFFont::rounded(11.5, WFFont::Bold), off = WFFont::rounded(11.5, WFFont::Medium);
    struct Seg {
        QString name, title, icon;
        bool active;
    };
    const Seg segs[2] = {
        {QStringLiteral("elastic"), QStringLiteral("Elastic Agents"), QStringLiteral("bolt.fill"), t.elastic},
        {QStringLiteral("classic"), QStringLiteral("Classic 5/25"), QStringLiteral("timer"), !t.elastic}};
    qreal segW[2];
    const qreal segH = QFontMetricsF(on).height() + 10;
    for (int i = 0; i < 2; ++i)
        segW[i] = 11 + 11 + 5 + QFontMetricsF(segs[i].active ? on : off).horizontalAdvance(segs[i].title) + 11;
    const QRectF sw(right - (segW[0] + segW[1] + 2 + 6), cy - segH / 2 - 3, segW[0] + segW[1] + 2 + 6, segH + 6);
    QPainterPath swp;
    swp.addRoundedRect(sw, sw.height() / 2, sw.height() / 2);
    p.fillPath(swp, WFTheme::white(0.06));
    p.setPen(QPen(WFTheme::white(0.09), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(swp);
    qreal sx = sw.left() + 3;
    for (int i = 0; i < 2; ++i) {
        const Seg &s = segs[i];
        const QRectF r(sx, cy - segH / 2, segW[i], segH);
        if (s.active) {
            QPainterPath sp;
            sp.addRoundedRect(r, segH / 2, segH / 2);
            p.fillPath(sp, WFTheme::white(0.14));
        }
        const QColor fg = s.active ? WFTheme::ink : WFTheme::inkMuted;
        WFSymbol::draw(p, s.icon, QPointF(r.left() + 11 + 5.5, cy), 10.5, fg);
        const QFont &f = s.active ? on : off;
        WFText::draw(p, QPointF(r.left() + 11 + 11 + 5, cy - QFontMetricsF(f).height() / 2), 0, s.title, f, fg);
        // The active segment does nothing; the other switches the mode once.
        const bool wantElastic = i == 0;
        const Brain &b = b_;
        regions_.add(s.name, r, [&app, &b, wantElastic] {
            if (b.isElastic() != wantElastic) app.toggleWorkMode();
        });
        sx += segW[i] + 2;
    }
}

void Dashboard::mousePressEvent(QMouseEvent *e) { regions_.press(e->position()); }
void Dashboard::mouseReleaseEvent(QMouseEvent *e) { regions_.release(e->position()); }
