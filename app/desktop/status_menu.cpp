/*
 * Turns the program's state into a tray menu and turns a chosen entry back into a call. State is
 * copied into one plain snapshot, statusMenu() makes entries from it, and fill() builds Qt actions
 * that lead to run(). The last entries shown are kept, so a refresh can leave the Qt menu alone
 * when nothing changed. Three things hold a refresh back: the menu being open, an action still
 * running, and a recent read of the same stage and mode. install() has to come first, as the other
 * ways of filling do nothing without a menu.
 */
#include "app/desktop/status_menu.h"

#include "ports/app_actions.h"
#include "app/desktop/focus_guard_controls.h"
#include "app/desktop/status_menu_setters.h"
#include "engine/day_lock.h"
#include "model/brain.h"
#include "platform/autostart/login_item.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// Entries that carry a tick rule show a check box, ticked or not.
bool tickable(MenuAction a) {
    switch (a) {
        case MenuAction::toggleWorkMode:
        case MenuAction::toggleCal:
        case MenuAction::setWork:
        case MenuAction::setBreak:
        case MenuAction::setCap:
        case MenuAction::setWorkEnd:
        case MenuAction::toggleWeekends:
        case MenuAction::toggleGuard:
        case MenuAction::toggleLogin:
            return true;
        default:
            return false;
    }
}

// A title as plain text: '&' would otherwise mark a keyboard accelerator.
QString plain(const QString &title) {
    // "Rest & Walk" becomes "Rest && Walk", which Qt draws with a single ampersand.
    QString t = title;
    return t.replace(u'&', QStringLiteral("&&"));
}

QString activityText(const Activity &a) { return a.emoji + u' ' + a.name; }

}  // namespace

StatusMenu::StatusMenu(Parts parts) : p_(std::move(parts)) {}

StatusMenu::~StatusMenu() = default;

// Reads everything the menu needs in one pass, so that building the entries needs no further calls
// to the brain or the bridge. The one s.now is reused for the block and week counts, which keeps
// them on the same moment.
StatusMenuState StatusMenu::snapshot() const {
    const Brain &b = p_.brain;
    StatusMenuState s;
    s.now = b.now();
    s.stage = b.stage();
    s.mode = b.workModeEnum();
    s.snoozed = b.snoozed();
    s.endAt = b.endAt();
    s.remaining = b.remaining();
    if (b.act()) s.act = activityText(*b.act());
    s.awayUntil = b.awayUntil();
    s.agentStatus = b.agentState().status;
    s.runwayMinutes = b.agentState().estimatedRunwayMinutes;
    // The menu model looks at these two only in the workReady stage; elsewhere they keep their
    // defaults and the calls are spared.
    if (s.stage == Stage::workReady) {
        s.morningDone = b.morningDone();
        s.locked = b.lock().has_value();
    }
    // While the user is away the status line shows a countdown instead of this number, so it is
    // not read.
    if (s.stage == Stage::morning && !s.awayUntil) s.checksLeft = b.checksLeft();

    s.cap = b.cap();
    s.blocksToday = Engine::blocks(b.history(), s.now, b.cal());
    const Engine::FullDays week = Engine::fullDaysThisWeek(b.history(), s.now, int(s.cap), b.workdays(), b.cal());
    s.fullDays = week.full;
    s.weekWorkdays = week.workdays;
    s.calendarGranted = p_.ding.calendarGranted();
    const QDateTime dayStart = b.cal().startOfDay(s.now);
    s.nextMeeting = p_.ding.nextMeeting(dayStart.addSecs(86400));
    if (s.calendarGranted) s.calendars = p_.ding.calendarChoices();
    s.hasHouse = !b.houseStats().isEmpty();
    s.workSummary = b.workSummary();
    s.didCount = b.didCount();
    s.streak = b.streak();
    s.breakMinutes = b.breakMinutes();
    for (const Done &d : b.today()) {
        // A logged activity may since have left the catalog; its raw id is then shown so the
        // record does not vanish from the log.
        const std::optional<Activity> a = b.findActivity(d.id);
        s.today << MenuLogRecord{d.at, d.completed, d.skipped.value_or(false), a ? activityText(*a) : d.id, d.note};
    }

    s.workMin = b.workMin();
    s.breakMin = b.breakMin();
    s.workEnd = b.workEnd();
    s.weekendsOff = b.weekendsOff();
    s.focusGuard = b.focusGuard();
    s.guardAvailable = p_.guard && p_.guard->available();
    s.briefScript = p_.actions.briefScript().has_value();
    s.briefRunning = b.briefRunning();
    s.eveningRunning = p_.actions.eveningRunning();
    s.hasEveningBrief = b.hasEveningBrief();
    s.loginEnabled = p_.login.enabled();
    return s;
}

void StatusMenu::install(QMenu &menu) {
    menu_ = &menu;
    // Clears the flag set by opening(). Without it refresh() would stay blocked after the first
    // time the menu was opened.
    QObject::connect(&menu, &QMenu::aboutToHide, &context_, [this] { open_ = false; });
    fillInstalled();
}

// Raises the flag before filling, so a redraw that arrives from now on cannot rebuild the menu
// under the pointer.
void StatusMenu::opening() {
    open_ = true;
    fillInstalled();
}

void StatusMenu::refresh() {
    // Not while an entry's action runs: its entry is still in use.
    if (!menu_ || open_ || running_ || menu_->isVisible()) return;
    // Reading the day costs about a millisecond with a long history: between
    // stage or mode changes a closed menu is read again every few seconds only.
    const QDateTime at = p_.brain.now();
    const Stage stage = p_.brain.stage();
    const WorkMode mode = p_.brain.workModeEnum();
    // With the same stage and mode, a read at 10:00:00 is reused at 10:00:03 (3000 ms) but not at
    // 10:00:05 (5000 ms). The readAt_ <= at test forces a new read when the clock was set back;
    // otherwise the negative difference would count as recent.
    if (stage == readStage_ && mode == readMode_ && readAt_.isValid() && readAt_ <= at &&
        readAt_.msecsTo(at) < kRereadMs)
        return;
    // Stamped before the comparison below, so a read that finds no change also starts the waiting
    // time anew.
    readAt_ = at, readStage_ = stage, readMode_ = mode;
    QList<MenuEntry> now = entries();
    if (sameEntries(now, shown_)) return;
    shown_ = std::move(now);
    fill(*menu_, shown_);
}

void StatusMenu::fillInstalled() {
    if (!menu_) return;
    // Remembered so the next refresh() compares against what is really in the menu.
    shown_ = entries();
    fill(*menu_, shown_);
}

void StatusMenu::fill(QMenu &menu, const QList<MenuEntry> &entries) {
    menu.clear();
    // clear() drops the submenus' entries in the menu but not the submenus.
    for (QMenu *sub : menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) delete sub;
    for (const MenuEntry &e : entries) {
        if (e.separator) {
            menu.addSeparator();
            continue;
        }
        // An entry with children becomes a submenu; its own action, tick and shortcut are not
        // used. The recursion handles any depth.
        if (!e.children.isEmpty()) {
            QMenu *sub = menu.addMenu(plain(e.title));
            fill(*sub, e.children);
            continue;
        }
        QAction *a = menu.addAction(plain(e.title));
        a->setEnabled(e.enabled);
        // The list in tickable() gives unticked entries an empty check box; the second test shows
        // a tick even on an action outside that list.
        if (tickable(e.action) || e.ticked) {
            a->setCheckable(true);
            a->setChecked(e.ticked);
        }
        if (!e.shortcut.isEmpty()) a->setShortcut(QKeySequence(e.shortcut));
        // Labels and log lines without an action get no connection, so choosing one does nothing.
        if (e.action == MenuAction::none) continue;
        // The values are captured by copy because shown_ is replaced on the next fill. The tick is
        // the one from the entry: Qt has already flipped the action's own check state when
        // triggered is emitted.
        QObject::connect(a, &QAction::triggered, &context_,
                         [this, action = e.action, data = e.data, ticked = e.ticked] { run(action, data, ticked); });
    }
}

void StatusMenu::run(MenuAction action, const QVariant &data, bool ticked) {
    running_ = true;
    // Drops the flag however the switch is left, also by an exception. An action may open a dialog
    // with its own event loop, and refresh() must not delete the entry's QAction meanwhile.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{running_};
    AppActions &a = p_.actions;
    StatusMenuSetters &set = p_.setters;
    switch (action) {
        case MenuAction::none:
            break;
        case MenuAction::toggleWorkMode:
            a.toggleWorkMode();
            break;
        case MenuAction::startWork:
            a.startWork();
            break;
        case MenuAction::pauseWork:
            a.pauseWork();
            break;
        case MenuAction::showOverlay:
            a.showOverlay();
            break;
        case MenuAction::showDash:
            a.showDash();
            break;
        case MenuAction::showHouse:
            a.showHouse();
            break;
        case MenuAction::breakNow:
            a.breakNow();
            break;
        case MenuAction::reset:
            a.reset();
            break;
        case MenuAction::connectCal:
            set.connectCal();
            break;
        // The setter gets the calendar's id together with the tick from before the click.
        case MenuAction::toggleCal:
            set.toggleCal(data, ticked);
            break;
        case MenuAction::setWork:
            set.setWork(data);
            break;
        case MenuAction::setBreak:
            set.setBreak(data);
            break;
        case MenuAction::setCap:
            set.setCap(data);
            break;
        case MenuAction::setWorkEnd:
            set.setWorkEnd(data);
            break;
        case MenuAction::toggleWeekends:
            set.toggleWeekends();
            break;
        case MenuAction::previewMorning:
            a.previewMorning();
            break;
        case MenuAction::toggleGuard:
            // Checked again here, since run() can be called without the greyed entry that normally
            // stops this choice.
            if (p_.guard && p_.guard->available()) p_.guard->toggleGuard();
            break;
        case MenuAction::editAllow:
            if (p_.guard) p_.guard->editAllow();
            break;
        case MenuAction::rewriteBriefing:
            a.rewriteBriefing();
            break;
        case MenuAction::rewriteEvening:
            a.rewriteEvening();
            break;
        case MenuAction::copyBriefRequest:
            a.copyBriefRequest();
            break;
        case MenuAction::pasteBrief:
            a.pasteBrief();
            break;
        case MenuAction::testDing:
            // Calling an empty std::function would throw, so a controller that supplies no test
            // makes this entry do nothing.
            if (p_.testDing) p_.testDing();
            break;
        case MenuAction::showSettings:
            a.showSettings();
            break;
        case MenuAction::editActs:
            set.editActs();
            break;
        case MenuAction::toggleLogin:
            set.toggleLogin();
            break;
        case MenuAction::quit:
            set.quit();
            break;
    }
}
