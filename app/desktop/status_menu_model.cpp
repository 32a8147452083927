/*
 * Decides which entries the status menu holds, with their wording, ticks, shortcuts and order,
 * from a plain state value alone. statusMenu() appends top to bottom, and small helpers return
 * either one entry, a submenu with children, or nothing when a line does not apply. The entries
 * are plain values as well, so two menus can be compared to see whether a rebuild is needed. The
 * status line and the start entry share one test for agent-started blocks, which keeps them in
 * step with each other.
 */
#include "app/desktop/status_menu_model.h"

#include "ports/app_actions.h"
#include "engine/clock_text.h"

#include <QLocale>

#include <algorithm>

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");  // the middle dot with a space each side

// Converted to local time first, so a time stored in another zone still reads as the user's clock;
// the locale then governs the format.
QString timeOf(const QDateTime &t) { return shortClockTime(t.toLocalTime().time(), QLocale()); }

// The double divisor keeps part seconds for fmt, where an integer one would cut them off.
QString countdownTo(const QDateTime &from, const QDateTime &to) { return AppActions::fmt(from.msecsTo(to) / 1000.0); }

QString agentLabel(const StatusMenuState &s) {
    if (s.agentStatus == AgentStatus::cooking) {
        // Bounds the suggested break to 10 to 45 minutes: an estimate of 3 shows ~10m, 20 stays
        // ~20m, and 90 shows ~45m.
        const qint64 m = std::clamp<qint64>(s.runwayMinutes, 10, 45);
        return QStringLiteral("Elastic Watcher") + kDot + QStringLiteral("Agents running (~%1m break)").arg(m);
    }
    return QStringLiteral("Elastic Watcher") + kDot + QStringLiteral("Steering freely");
}

bool elastic(const StatusMenuState &s) { return s.mode == WorkMode::elastic; }

// A ready day in elastic mode after the morning check-in: the agents start blocks.
bool agentsStartBlocks(const StatusMenuState &s) { return elastic(s) && s.morningDone && !s.locked; }

// Like the two helpers after it, takes the entry by value and returns it, so the calls can be
// nested around a freshly made item.
MenuEntry withKey(MenuEntry e, const char *key) {
    e.shortcut = QString::fromLatin1(key);
    return e;
}

MenuEntry ticked(MenuEntry e, bool on) {
    e.ticked = on;
    return e;
}

MenuEntry enabled(MenuEntry e, bool on) {
    e.enabled = on;
    return e;
}

// The one main action for the stage. Start, pause and resume can share Ctrl+S because a single
// call returns at most one of them.
std::optional<MenuEntry> stageAction(const StatusMenuState &s) {
    switch (s.stage) {
        case Stage::workReady:
            // No Go entry when agents start the blocks. A locked day, or one before the morning
            // check-in, still gets it in elastic mode.
            if (agentsStartBlocks(s)) return std::nullopt;
            return withKey(MenuEntry::item(QStringLiteral("Go (Start Work)"), MenuAction::startWork), "Ctrl+S");
        case Stage::working:
            return withKey(MenuEntry::item(QStringLiteral("Pause"), MenuAction::pauseWork), "Ctrl+S");
        case Stage::workPaused:
            return withKey(MenuEntry::item(QStringLiteral("Resume"), MenuAction::startWork), "Ctrl+S");
        case Stage::morning:
            return MenuEntry::item(QStringLiteral("Show Morning Screen"), MenuAction::showOverlay);
        // These stages, and a stage with no case here, end at the break screen entry below the
        // switch.
        case Stage::choosing:
        case Stage::onBreak:
        case Stage::breakDone:
        case Stage::dayOff:
        case Stage::evening:
            break;
    }
    return MenuEntry::item(QStringLiteral("Show Break Screen"), MenuAction::showOverlay);
}

// A known meeting wins even without calendar access. The offer to connect appears only when there
// is neither, and with access but no meeting the line is left out.
std::optional<MenuEntry> meetingLine(const StatusMenuState &s) {
    if (s.nextMeeting)
        return MenuEntry::label(QStringLiteral("📅 Next: ") + s.nextMeeting->title.value_or(QStringLiteral("Meeting")) +
                                QStringLiteral(" at ") + timeOf(s.nextMeeting->start));
    if (!s.calendarGranted) return MenuEntry::item(QStringLiteral("📅 Connect Calendar\u2026"), MenuAction::connectCal);
    return std::nullopt;
}

MenuEntry calendarsMenu(const StatusMenuState &s) {
    MenuEntry menu = MenuEntry::item(QStringLiteral("My Meeting Calendars"), MenuAction::none);
    menu.children << MenuEntry::label(QStringLiteral("Breaks end early only for checked calendars"))
                  << MenuEntry::line();
    for (const CalendarChoice &c : s.calendars) {
        // The folder is added when there is one, which tells apart calendars with the same title
        // in different accounts: "Team  ·  Office".
        const QString title = c.folder.isEmpty() ? c.title : c.title + QStringLiteral("  \u00B7  ") + c.folder;
        // The id travels as the entry's data and is what the setter later receives; the title is
        // for display only.
        menu.children << ticked(MenuEntry::item(title, MenuAction::toggleCal, c.id), c.meeting);
    }
    return menu;
}

QString mark(const MenuLogRecord &r) {
    // Order matters: a skipped record shows its own mark whatever its completed value. After that
    // an unset value means no answer yet, and only then is it read, which the second test makes
    // valid.
    if (r.skipped) return QStringLiteral("✨");
    if (!r.completed) return QStringLiteral("⏳");
    return *r.completed ? QStringLiteral("✅") : QStringLiteral("❌");
}

MenuEntry logMenu(const StatusMenuState &s) {
    MenuEntry menu = MenuEntry::item(QStringLiteral("Today's Log"), MenuAction::none);
    // Gives the submenu a child in the empty case too; fill() makes submenus only from entries
    // that have children.
    if (s.today.isEmpty()) {
        menu.children << MenuEntry::item(QStringLiteral("Nothing yet"), MenuAction::none);
        return menu;
    }
    // Walks backwards, so the last record in the list comes first in the menu.
    for (auto it = s.today.crbegin(); it != s.today.crend(); ++it) {
        menu.children << MenuEntry::item(mark(*it) + u' ' + timeOf(it->at) + QStringLiteral("  ") + it->what,
                                         MenuAction::none);
        // The note is a greyed, indented line under its record. Skipped records show no note even
        // when they have one.
        if (it->note && !it->skipped) menu.children << MenuEntry::label(QStringLiteral("      ") + *it->note);
    }
    return menu;
}

// The heading shows the current value even when it is not among the options; with 37 set and only
// 25 and 50 offered, it reads "37 min" and no child is ticked. The number itself is passed on as
// the entry's data.
MenuEntry durationMenu(const QString &title, qint64 current, const QList<int> &options, MenuAction action) {
    MenuEntry menu = MenuEntry::item(title + QStringLiteral(": %1 min").arg(current), MenuAction::none);
    for (const int n : options)
        menu.children << ticked(MenuEntry::item(QStringLiteral("%1 min").arg(n), action, n), n == current);
    return menu;
}

MenuEntry capacityMenu(const StatusMenuState &s) {
    MenuEntry menu = MenuEntry::item(QStringLiteral("Daily Capacity: %1 blocks").arg(s.cap), MenuAction::none);
    for (const int w : MenuOptions::capacities) {
        // One block counts as work plus break. With 52 and 17 minutes, 8 blocks are 8 * 69 / 60 =
        // 9.2 hours. Working in double keeps the .2, and %g prints a whole result as "4" without
        // trailing zeros.
        const double hours = double(w) * double(s.workMin + s.breakMin) / 60.0;
        const QString title =
            QStringLiteral("%1 blocks (\u2248 ").arg(w) + QString::asprintf("%g", hours) + QStringLiteral(" h)");
        menu.children << ticked(MenuEntry::item(title, MenuAction::setCap, w), w == s.cap);
    }
    return menu;
}

MenuEntry workEndMenu(const StatusMenuState &s) {
    MenuEntry menu = MenuEntry::item(QStringLiteral("Workday Ends: ") + hourName(s.workEnd), MenuAction::none);
    for (const int h : MenuOptions::endHours)
        menu.children << ticked(MenuEntry::item(hourName(h), MenuAction::setWorkEnd, h), h == s.workEnd);
    return menu;
}

// With a brief script the menu offers to run it, otherwise to copy the request and paste the
// answer by hand. A running morning or evening writer disables both rewrite entries, so the menu
// cannot start a second one alongside it.
void addBriefEntries(QList<MenuEntry> &out, const StatusMenuState &s) {
    if (s.briefScript) {
        const QString title = s.briefRunning ? QStringLiteral("Writing Today's Briefing\u2026")
                                             : QStringLiteral("Rewrite Today's Briefing");
        out << enabled(MenuEntry::item(title, MenuAction::rewriteBriefing), !s.briefRunning && !s.eveningRunning);
    }
    // Independent of the script test: this entry depends only on an evening brief existing. While
    // it is being written, the title changes and the entry stays visible but disabled.
    if (s.hasEveningBrief) {
        if (s.eveningRunning)
            out << enabled(
                MenuEntry::item(QStringLiteral("Writing Evening Briefing\u2026"), MenuAction::rewriteEvening), false);
        else
            out << enabled(MenuEntry::item(QStringLiteral("Rewrite Evening Briefing"), MenuAction::rewriteEvening),
                           !s.briefRunning);
    }
    if (!s.briefScript)
        out << MenuEntry::item(QStringLiteral("Copy Today's Brief Request"), MenuAction::copyBriefRequest)
            << MenuEntry::item(QStringLiteral("Paste Today's Brief"), MenuAction::pasteBrief);
}

}  // namespace

// Text to read, not to choose: disabled, so Qt draws it greyed.
MenuEntry MenuEntry::label(const QString &title) {
    MenuEntry e;
    e.title = title;
    e.enabled = false;
    return e;
}

MenuEntry MenuEntry::line() {
    MenuEntry e;
    e.separator = true;
    return e;
}

// The data is handed unchanged to the action's handler when the entry is chosen, so its type has
// to suit that handler.
MenuEntry MenuEntry::item(const QString &title, MenuAction action, QVariant data) {
    MenuEntry e;
    e.title = title;
    e.action = action;
    e.data = std::move(data);
    return e;
}

// A rebuild is skipped when this says equal, so a field added to MenuEntry must be compared here
// too or its changes may not reach the menu. Children are compared through sameEntries(), which
// calls back into this operator and so covers nested menus.
bool MenuEntry::operator==(const MenuEntry &o) const {
    return title == o.title && enabled == o.enabled && ticked == o.ticked && shortcut == o.shortcut &&
           action == o.action && data == o.data && separator == o.separator && sameEntries(children, o.children);
}

bool sameEntries(const QList<MenuEntry> &a, const QList<MenuEntry> &b) {
    // With both end iterators given, lists of different length are unequal and neither is read
    // past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

QString hourName(qint64 hour) {
    // 0 and 24 are midnight, 12 is noon.
    const bool pm = hour >= 12 && hour < 24;
    // Both 0 and 12 leave no remainder and become 12. So 0 gives "12 AM", 12 gives "12 PM", 17
    // gives "5 PM", and 24 gives "12 AM" because pm is false from 24 on.
    const qint64 h = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(h) + (pm ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

QString statusLine(const StatusMenuState &s) {
    switch (s.stage) {
        case Stage::workReady:
            // The same test removes the Go entry in stageAction(), so the line does not ask for a
            // button that is absent.
            if (agentsStartBlocks(s)) return agentLabel(s);
            return QStringLiteral("Ready. Press Go to start %1 min of work").arg(s.workMin);
        case Stage::working:
            // In elastic mode the agents' state replaces the countdown, except in a snoozed block,
            // which shows the time left until endAt as classic mode does.
            if (elastic(s) && !s.snoozed) return agentLabel(s);
            return QStringLiteral("Working") + kDot + countdownTo(s.now, s.endAt) + QStringLiteral(" left");
        case Stage::workPaused:
            // The remaining time is shown in classic mode only.
            if (elastic(s)) return QStringLiteral("Paused");
            return QStringLiteral("Paused") + kDot + AppActions::fmt(s.remaining) + QStringLiteral(" left");
        case Stage::choosing:
        case Stage::onBreak:
        case Stage::breakDone:
            // No activity is set while the wheel is still choosing, and the line then ends in
            // "spinning".
            return QStringLiteral("On a break: ") + s.act.value_or(QStringLiteral("spinning"));
        case Stage::morning:
            // Being away comes first, since the snapshot leaves checksLeft unread in that case.
            if (s.awayUntil) return QStringLiteral("Morning list: back in ") + countdownTo(s.now, *s.awayUntil);
            return QStringLiteral("Good morning. %1 to go before work").arg(s.checksLeft);
        case Stage::dayOff:
        case Stage::evening:
            break;
    }
    return QStringLiteral("Done for today");
}

// List order is menu order. Lines that do not apply are left out, while choices that are only
// unavailable for now stay in place, greyed.
QList<MenuEntry> statusMenu(const StatusMenuState &s) {
    QList<MenuEntry> out;
    // Only spares regrowth of the top-level list; a longer menu still works.
    out.reserve(48);
    out << MenuEntry::label(statusLine(s)) << MenuEntry::line();

    // The two tick conditions are opposites, so exactly one of the mode entries is ticked.
    out << ticked(MenuEntry::item(menuTitle(WorkMode::elastic), MenuAction::toggleWorkMode), elastic(s));
    out << ticked(MenuEntry::item(menuTitle(WorkMode::classic), MenuAction::toggleWorkMode), !elastic(s));
    out << MenuEntry::line();

    if (auto e = stageAction(s)) out << *e;
    if (s.stage != Stage::morning)
        out << MenuEntry::item(QStringLiteral("\u2600\uFE0F This Morning's Brief"), MenuAction::showDash);
    if (s.hasHouse) out << MenuEntry::item(QStringLiteral("🏠 The House"), MenuAction::showHouse);
    // A break can be taken from a ready, running or paused block; in other stages the entry keeps
    // its place but is disabled.
    const bool inBlock = s.stage == Stage::workReady || s.stage == Stage::working || s.stage == Stage::workPaused;
    out << enabled(withKey(MenuEntry::item(QStringLiteral("Take Break Now"), MenuAction::breakNow), "Ctrl+B"), inBlock);
    out << MenuEntry::item(QStringLiteral("Reset"), MenuAction::reset);
    out << MenuEntry::line();

    // With 3 blocks done of 8, and 2 full days among 5 workdays, this reads "Capacity: 3/8 blocks
    // today · 2/5 full days this week".
    out << MenuEntry::label(QStringLiteral("Capacity: %1/%2 blocks today").arg(s.blocksToday).arg(s.cap) + kDot +
                            QStringLiteral("%1/%2 full days this week").arg(s.fullDays).arg(s.weekWorkdays));
    if (auto e = meetingLine(s)) out << *e;
    if (s.calendarGranted) out << calendarsMenu(s);
    out << MenuEntry::label(s.workSummary);
    out << MenuEntry::label(QStringLiteral("Today: %1 breaks done").arg(s.didCount) + kDot +
                            QStringLiteral("%1🔥").arg(s.streak) + kDot +
                            QStringLiteral("%1 min off-screen").arg(s.breakMinutes));
    out << logMenu(s);
    out << MenuEntry::line();

    out << durationMenu(QStringLiteral("Work Length"), s.workMin, MenuOptions::workLengths, MenuAction::setWork);
    out << durationMenu(QStringLiteral("Break Length"), s.breakMin, MenuOptions::breakLengths, MenuAction::setBreak);
    out << capacityMenu(s);
    out << ticked(MenuEntry::item(QStringLiteral("Weekends Are Reset Days"), MenuAction::toggleWeekends),
                  s.weekendsOff);
    out << workEndMenu(s);
    out << MenuEntry::item(QStringLiteral("Preview Tomorrow Morning"), MenuAction::previewMorning);
    // Tick and availability are separate: a guard switched on in the settings stays ticked when it
    // cannot run here, but greyed, and the label after it gives the reason.
    out << enabled(
        ticked(MenuEntry::item(QStringLiteral("Focus Guard (work apps only)"), MenuAction::toggleGuard), s.focusGuard),
        s.guardAvailable);
    if (!s.guardAvailable) out << MenuEntry::label(QStringLiteral("Needs an X11 session"));
    out << MenuEntry::item(QStringLiteral("Edit Allowed Apps\u2026"), MenuAction::editAllow);
    addBriefEntries(out, s);
    out << MenuEntry::item(QStringLiteral("Test Reminder Ding (1 min)"), MenuAction::testDing);
    out << MenuEntry::line();

    out << withKey(MenuEntry::item(QStringLiteral("Settings\u2026"), MenuAction::showSettings), "Ctrl+,");
    out << MenuEntry::item(QStringLiteral("Edit Activities File\u2026"), MenuAction::editActs);
    out << ticked(MenuEntry::item(QStringLiteral("Launch at Login"), MenuAction::toggleLogin), s.loginEnabled);
    out << MenuEntry::line();
    out << withKey(MenuEntry::item(QStringLiteral("Quit Wrenfield"), MenuAction::quit), "Ctrl+Q");
    return out;
}
