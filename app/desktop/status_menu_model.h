#pragma once

#include "records/work_mode.h"
#include "ports/calendar_bridge.h"
#include "model/day_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// What choosing a status-menu entry does.
enum class MenuAction {
    none,  // a label, a submenu's title, or an entry that only closes the menu
    toggleWorkMode,
    startWork,
    pauseWork,
    showOverlay,
    showDash,
    showHouse,
    breakNow,
    reset,
    connectCal,
    toggleCal,   // data: the calendar's id
    setWork,     // data: the minutes
    setBreak,    // data: the minutes
    setCap,      // data: the blocks
    setWorkEnd,  // data: the hour
    toggleWeekends,
    previewMorning,
    toggleGuard,
    editAllow,
    rewriteBriefing,
    rewriteEvening,
    copyBriefRequest,
    pasteBrief,
    testDing,
    showSettings,
    editActs,
    toggleLogin,
    quit,
};

// One entry of the status menu: a separator, a label (disabled, no action),
// an action entry, or a submenu (with children).
struct MenuEntry {
    QString title;
    bool enabled = true;
    bool ticked = false;
    QString shortcut;  // "Ctrl+S", or empty
    MenuAction action = MenuAction::none;
    QVariant data;  // the chosen value of a list entry, a calendar's id
    QList<MenuEntry> children;
    bool separator = false;

    // Same entry, submenus compared entry by entry.
    bool operator==(const MenuEntry &other) const;

    static MenuEntry label(const QString &title);
    static MenuEntry line();  // a separator
    static MenuEntry item(const QString &title, MenuAction action, QVariant data = {});
};

// One record of today's log as the menu lists it.
struct MenuLogRecord {
    QDateTime at;
    std::optional<bool> completed;
    bool skipped = false;
    QString what;  // the activity's emoji, a space and its name; else the record's id
    std::optional<QString> note;
    bool operator==(const MenuLogRecord &) const = default;
};

// Everything the menu shows, read at one moment.
struct StatusMenuState {
    QDateTime now;
    Stage stage = Stage::workReady;
    WorkMode mode = WorkMode::elastic;
    bool morningDone = false;
    bool locked = false;  // a day lock holds
    bool snoozed = false;
    QDateTime endAt;
    double remaining = 0;        // seconds
    std::optional<QString> act;  // the activity's emoji, a space and its name
    std::optional<QDateTime> awayUntil;
    qint64 checksLeft = 0;
    AgentStatus agentStatus = AgentStatus::idle;
    qint64 runwayMinutes = 0;

    qint64 blocksToday = 0;
    qint64 cap = 14;
    int fullDays = 0;
    int weekWorkdays = 0;
    std::optional<Meeting> nextMeeting;
    bool calendarGranted = false;
    QList<CalendarChoice> calendars;
    bool hasHouse = false;
    QString workSummary;
    qint64 didCount = 0;
    qint64 streak = 0;
    qint64 breakMinutes = 0;
    QList<MenuLogRecord> today;  // oldest first

    qint64 workMin = 5;
    qint64 breakMin = 25;
    qint64 workEnd = 17;
    bool weekendsOff = true;
    bool focusGuard = false;
    bool guardAvailable = true;  // false: the guard can't work in this session
    bool briefScript = false;
    bool briefRunning = false;
    bool eveningRunning = false;
    bool hasEveningBrief = false;
    bool loginEnabled = false;
};

// The option lists of the schedule submenus.
namespace MenuOptions {
inline const QList<int> workLengths = {1, 3, 5, 10, 15, 25};
inline const QList<int> breakLengths = {5, 10, 15, 20, 25, 30, 45, 60};
inline const QList<int> capacities = {6, 8, 10, 12, 14, 16, 18};
inline const QList<int> endHours = {15, 16, 17, 18};
}  // namespace MenuOptions

// Whether two menus have the same entries.
bool sameEntries(const QList<MenuEntry> &a, const QList<MenuEntry> &b);

// The status menu's entries for that state, in order.
QList<MenuEntry> statusMenu(const StatusMenuState &s);

// The status line at the top of the menu.
QString statusLine(const StatusMenuState &s);

// An hour of the clock as the menu names it: "5 PM", "9 AM", "12 AM" for 0.
QString hourName(qint64 hour);
