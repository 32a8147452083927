// The status menu's entries for each kind of day, read from one state.

#include "app/desktop/status_menu_model.h"
#include "engine/clock_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the menu for a StatusMenuState, renders its entries as one-line strings and compares them
// with the expected ones. plainDay gives the base state, a test or table row changes a few fields,
// and lines does the building and rendering. Whole strings are matched, so the tick, the disabled
// mark, the key and the submenu all count. The last test reads the entries themselves, for the
// action and data that the text leaves out. Times are offsets from this fixed instant, 09:00 in
// Berlin or 08:00 UTC, and the expected clock times are Berlin times.
const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone("Europe/Berlin")).toUTC();

// One entry as a line: "[x] " ticked, " (off)" disabled,
// " {Ctrl+S}" key; a submenu as "Title > child | child"; a separator as "---".
QString line(const MenuEntry &e) {
    // A separator returns before its other fields are read, so a title or flag set on one would
    // not show up in these tests.
    if (e.separator) return QStringLiteral("---");
    QString out = e.ticked ? QStringLiteral("[x] ") : QString();
    out += e.title;
    // The disabled mark comes before the key, so a greyed entry with a shortcut reads "Take Break
    // Now (off) {Ctrl+B}". Expected strings must keep this order.
    if (!e.enabled) out += QStringLiteral(" (off)");
    if (!e.shortcut.isEmpty()) out += QStringLiteral(" {") + e.shortcut + u'}';
    if (!e.children.isEmpty()) {
        QStringList kids;
        // Children go through the same function, so their own ticks, disabled marks and separators
        // appear inside the parent's line, as in "Today's Log > Nothing yet".
        for (const MenuEntry &c : e.children) kids << line(c);
        out += QStringLiteral(" > ") + kids.join(QStringLiteral(" | "));
    }
    return out;
}

// Keeps the menu's order and gives one string per top-level entry; submenu entries stay within
// their parent's string and add no lines of their own.
QStringList lines(const StatusMenuState &s) {
    QStringList out;
    for (const MenuEntry &e : statusMenu(s)) out << line(e);
    return out;
}

// A first working day: elastic mode, nothing logged, no calendar access.
StatusMenuState plainDay() {
    // Fields not set here keep the defaults of StatusMenuState, and the tests rely on them: 5 min
    // of work, 25 min of break, 14 blocks, an end at 5 PM and weekends off.
    StatusMenuState s;
    s.now = kNow;
    // The end equals the present moment, so a row that shows a countdown from endAt has to set its
    // own end.
    s.endAt = kNow;
    s.workSummary = QStringLiteral("No work logged today");
    return s;
}

// Formats with the same helper and the default locale instead of a fixed text, so expected times
// can follow a 12-hour or 24-hour locale. The hours under "Workday Ends" are fixed texts such as
// "5 PM" and don't go through here.
QString at(int h, int m) { return shortClockTime(QTime(h, m), QLocale()); }

// The full list is compared, so a new, missing or moved entry or separator fails here, while the
// table test below looks for chosen lines and would not notice a change of order.
TEST(StatusMenuModel, APlainReadyDayListsEveryEntryInOrder) {
    StatusMenuState s = plainDay();
    // Moves the tick from the watcher entry to the timer entry, since plainDay leaves the mode
    // elastic.
    s.mode = WorkMode::classic;
    // The hours beside the capacities count a block as work plus break: 5 + 25 = 30 min, so 6
    // blocks are 3 h and 14 blocks are 7 h. With 10 + 15 = 25 min, as in a row further down, 6
    // blocks are 2.5 h and 8 are 3.33333 h. A change to either default length therefore changes
    // these lines too.
    EXPECT_EQ(
        lines(s),
        (QStringList{
            "Ready. Press Go to start 5 min of work (off)",
            "---",
            "⚡ Elastic Watcher (Agents)",
            "[x] 🍅 Classic 5/25 Timer",
            "---",
            "Go (Start Work) {Ctrl+S}",
            "\u2600\uFE0F This Morning's Brief",
            "Take Break Now {Ctrl+B}",
            "Reset",
            "---",
            "Capacity: 0/14 blocks today \u00B7 0/0 full days this week (off)",
            "📅 Connect Calendar\u2026",
            "No work logged today (off)",
            "Today: 0 breaks done \u00B7 0🔥 \u00B7 0 min off-screen (off)",
            "Today's Log > Nothing yet",
            "---",
            "Work Length: 5 min > 1 min | 3 min | [x] 5 min | 10 min | 15 min | 25 min",
            "Break Length: 25 min > 5 min | 10 min | 15 min | 20 min | [x] 25 min | 30 min | 45 min | 60 min",
            "Daily Capacity: 14 blocks > 6 blocks (≈ 3 h) | 8 blocks (≈ 4 h) | 10 blocks (≈ 5 h) | 12 blocks (≈ 6 "
            "h) | [x] 14 blocks (≈ 7 h) | 16 blocks (≈ 8 h) | 18 blocks (≈ 9 h)",
            "[x] Weekends Are Reset Days",
            "Workday Ends: 5 PM > 3 PM | 4 PM | [x] 5 PM | 6 PM",
            "Preview Tomorrow Morning",
            "Focus Guard (work apps only)",
            "Edit Allowed Apps\u2026",
            "Copy Today's Brief Request",
            "Paste Today's Brief",
            "Test Reminder Ding (1 min)",
            "---",
            "Settings\u2026 {Ctrl+,}",
            "Edit Activities File\u2026",
            "Launch at Login",
            "---",
            "Quit Wrenfield {Ctrl+Q}",
        }));
}

TEST(StatusMenuModel, EachKindOfDayShowsItsEntries) {
    struct Row {
        const char *name;
        // Edits a fresh plainDay state in place. The rows use the comma operator to put several
        // assignments into one statement.
        std::function<void(StatusMenuState &)> set;
        // Each string must equal a whole line. "🍅 Classic 5/25 Timer" without "[x] " thus also
        // checks that the entry is not ticked, and a missing " (off)" that it is enabled.
        QStringList has;
        // Also matched as whole lines: an entry that is present with another tick, mark or key
        // does not count as a hit, so the string must be written just as the unwanted line would
        // appear.
        QStringList hasNot;
    };
    // Countdowns round up to full seconds and stop at zero: 60200 ms left reads 1:01, and an end 5
    // s ago reads 0:00. A paused classic block takes its time from remaining, 125 s as 2:05,
    // because endAt is still the present moment there. Settings outside the offered choices show
    // in the title alone: a cap of 13 or an end hour of 9 leaves the submenu with no tick.
    const Row rows[] = {
        {"elastic, ready after the morning check-in: the agents start blocks",
         [](StatusMenuState &s) { s.morningDone = true; },
         {"Elastic Watcher \u00B7 Steering freely (off)", "[x] ⚡ Elastic Watcher (Agents)", "🍅 Classic 5/25 Timer"},
         {"Go (Start Work) {Ctrl+S}"}},
        {"elastic, ready before the check-in",
         [](StatusMenuState &s) { s.morningDone = false; },
         {"Ready. Press Go to start 5 min of work (off)", "Go (Start Work) {Ctrl+S}"},
         {}},
        {"elastic, ready but the day is locked",
         [](StatusMenuState &s) { s.morningDone = true, s.locked = true, s.workMin = 25; },
         {"Ready. Press Go to start 25 min of work (off)", "Go (Start Work) {Ctrl+S}"},
         {}},
        {"elastic, working while the agents cook (runway clamped)",
         [](StatusMenuState &s) {
             // A runway of 90 min is shown as a break of about 45 min, so the title does not pass
             // the raw number on. The 45 is not the break length either, which is still 25 here.
             s.stage = Stage::working, s.agentStatus = AgentStatus::cooking, s.runwayMinutes = 90;
         },
         {"Elastic Watcher \u00B7 Agents running (~45m break) (off)", "Pause {Ctrl+S}", "Take Break Now {Ctrl+B}"},
         {}},
        {"elastic, working after a snooze: the countdown",
         [](StatusMenuState &s) { s.stage = Stage::working, s.snoozed = true, s.endAt = kNow.addMSecs(60200); },
         {"Working \u00B7 1:01 left (off)"},
         {}},
        {"classic, working past its end: never negative",
         [](StatusMenuState &s) { s.mode = WorkMode::classic, s.stage = Stage::working, s.endAt = kNow.addSecs(-5); },
         {"Working \u00B7 0:00 left (off)", "Pause {Ctrl+S}"},
         {}},
        {"classic, paused",
         [](StatusMenuState &s) { s.mode = WorkMode::classic, s.stage = Stage::workPaused, s.remaining = 125; },
         {"Paused \u00B7 2:05 left (off)", "Resume {Ctrl+S}", "Take Break Now {Ctrl+B}"},
         {}},
        {"elastic, paused", [](StatusMenuState &s) { s.stage = Stage::workPaused; }, {"Paused (off)"}, {}},
        {"spinning",
         [](StatusMenuState &s) { s.stage = Stage::choosing; },
         {"On a break: spinning (off)", "Show Break Screen", "Take Break Now (off) {Ctrl+B}",
          "\u2600\uFE0F This Morning's Brief"},
         {}},
        {"on a break",
         [](StatusMenuState &s) { s.stage = Stage::onBreak, s.act = QStringLiteral("🚶 Walk"); },
         {"On a break: 🚶 Walk (off)", "Show Break Screen", "Take Break Now (off) {Ctrl+B}"},
         {}},
        {"at the break check-in",
         [](StatusMenuState &s) { s.stage = Stage::breakDone, s.act = QStringLiteral("🧘 Stretch"); },
         {"On a break: 🧘 Stretch (off)", "Take Break Now (off) {Ctrl+B}"},
         {}},
        {"morning: the morning screen instead of the brief",
         [](StatusMenuState &s) { s.stage = Stage::morning, s.checksLeft = 3; },
         {"Good morning. 3 to go before work (off)", "Show Morning Screen", "Take Break Now (off) {Ctrl+B}"},
         {"\u2600\uFE0F This Morning's Brief", "Show Break Screen"}},
        {"morning, looked away",
         [](StatusMenuState &s) { s.stage = Stage::morning, s.awayUntil = kNow.addSecs(61); },
         {"Morning list: back in 1:01 (off)"},
         {}},
        {"day off",
         [](StatusMenuState &s) { s.stage = Stage::dayOff; },
         {"Done for today (off)", "Show Break Screen", "Take Break Now (off) {Ctrl+B}"},
         {}},
        {"evening",
         [](StatusMenuState &s) { s.stage = Stage::evening; },
         {"Done for today (off)", "Show Break Screen", "Take Break Now (off) {Ctrl+B}"},
         {}},
        {"classic mode ticks the classic entry",
         [](StatusMenuState &s) { s.mode = WorkMode::classic; },
         {"⚡ Elastic Watcher (Agents)", "[x] 🍅 Classic 5/25 Timer"},
         {}},
        {"access granted, no meeting left today: neither line",
         [](StatusMenuState &s) { s.calendarGranted = true; },
         {"My Meeting Calendars > Breaks end early only for checked calendars (off) | ---"},
         {"📅 Connect Calendar\u2026"}},
        {"a meeting ahead, one without a title",
         [](StatusMenuState &s) {
             // Access alone adds no meeting line, as the row before shows; it takes a nextMeeting
             // as well. 5400 s after 09:00 is 10:30, and the absent title is replaced by the word
             // "Meeting".
             s.calendarGranted = true;
             s.nextMeeting = Meeting{kNow.addSecs(5400), kNow.addSecs(7200), std::nullopt};
         },
         {"📅 Next: Meeting at " + at(10, 30) + " (off)"},
         {"📅 Connect Calendar\u2026"}},
        {"the calendars, ticked for meetings, with their folder's name",
         [](StatusMenuState &s) {
             // The submenu opens with a disabled hint and a separator, then lists the calendars.
             // "Family" has a third field, which is appended after a dot; for "Work" it is empty,
             // so the dot is dropped as well. The path in the first field is not part of the text.
             s.calendarGranted = true;
             s.nextMeeting = Meeting{kNow.addSecs(600), kNow.addSecs(1200), QStringLiteral("Standup")};
             s.calendars = {{"/c/a/fam", "Family", "calendars", false}, {"/c/b/work", "Work", "", true}};
         },
         {"📅 Next: Standup at " + at(9, 10) + " (off)",
          "My Meeting Calendars > Breaks end early only for checked calendars (off) | --- | Family  \u00B7  calendars "
          "| "
          "[x] Work"},
         {}},
        {"the house has rooms", [](StatusMenuState &s) { s.hasHouse = true; }, {"🏠 The House"}, {}},
        {"the day's figures",
         [](StatusMenuState &s) {
             // Distinct numbers show which field lands where: 6 of the default 14 blocks, 2 of 5
             // full days, 4 breaks, a streak of 3. The 95 minutes stay in minutes and are not
             // split into hours.
             s.blocksToday = 6, s.fullDays = 2, s.weekWorkdays = 5, s.didCount = 4, s.streak = 3, s.breakMinutes = 95;
         },
         {"Capacity: 6/14 blocks today \u00B7 2/5 full days this week (off)",
          "Today: 4 breaks done \u00B7 3🔥 \u00B7 95 min off-screen (off)"},
         {}},
        {"today's log, newest first; a skipped chore has no note line",
         [](StatusMenuState &s) {
             // The state holds the log oldest first and the menu reverses it. The optional flag
             // picks the mark: true gives ✅, false ❌, and unset gives ⏳, or ✨ when the next flag
             // is set. The note "sunny" becomes a disabled child of its own below its entry, while
             // "already done" on the ✨ entry is left out. "gone-activity" is printed as it stands.
             s.today = {{kNow.addSecs(-7200), true, false, "🚶 Walk", QStringLiteral("sunny")},
                        {kNow.addSecs(-3600), std::nullopt, true, "🧹 Dishes", QStringLiteral("already done")},
                        {kNow.addSecs(-1800), false, false, "gone-activity", std::nullopt},
                        {kNow.addSecs(-60), std::nullopt, false, "🧘 Stretch", std::nullopt}};
         },
         {"Today's Log > ⏳ " + at(8, 59) + "  🧘 Stretch | ❌ " + at(8, 30) + "  gone-activity | ✨ " + at(8, 0) +
          "  🧹 Dishes | ✅ " + at(7, 0) + "  🚶 Walk |       sunny (off)"},
         {}},
        {"other lengths: the capacity hours with %g",
         [](StatusMenuState &s) { s.workMin = 10, s.breakMin = 15, s.cap = 13; },
         {"Work Length: 10 min > 1 min | 3 min | 5 min | [x] 10 min | 15 min | 25 min",
          "Daily Capacity: 13 blocks > 6 blocks (≈ 2.5 h) | 8 blocks (≈ 3.33333 h) | 10 blocks (≈ 4.16667 h) | 12 "
          "blocks (≈ 5 h) | 14 blocks (≈ 5.83333 h) | 16 blocks (≈ 6.66667 h) | 18 blocks (≈ 7.5 h)"},
         {}},
        {"a morning end hour",
         [](StatusMenuState &s) { s.workEnd = 9; },
         {"Workday Ends: 9 AM > 3 PM | 4 PM | 5 PM | 6 PM"},
         {}},
        {"midnight",
         [](StatusMenuState &s) { s.workEnd = 0; },
         {"Workday Ends: 12 AM > 3 PM | 4 PM | 5 PM | 6 PM"},
         {}},
        {"noon", [](StatusMenuState &s) { s.workEnd = 12; }, {"Workday Ends: 12 PM > 3 PM | 4 PM | 5 PM | 6 PM"}, {}},
        {"weekends worked", [](StatusMenuState &s) { s.weekendsOff = false; }, {"Weekends Are Reset Days"}, {}},
        {"the guard on",
         [](StatusMenuState &s) { s.focusGuard = true; },
         {"[x] Focus Guard (work apps only)"},
         {"Needs an X11 session (off)"}},
        {"no X11 session for the guard",
         [](StatusMenuState &s) { s.guardAvailable = false, s.focusGuard = true; },
         {"[x] Focus Guard (work apps only) (off)", "Needs an X11 session (off)", "Edit Allowed Apps\u2026"},
         {}},
        {"brief script, a morning run going",
         [](StatusMenuState &s) { s.briefScript = true, s.briefRunning = true, s.hasEveningBrief = true; },
         {"Writing Today's Briefing\u2026 (off)", "Rewrite Evening Briefing (off)"},
         {"Copy Today's Brief Request", "Paste Today's Brief"}},
        {"brief script, an evening run going",
         [](StatusMenuState &s) { s.briefScript = true, s.eveningRunning = true, s.hasEveningBrief = true; },
         {"Rewrite Today's Briefing (off)", "Writing Evening Briefing\u2026 (off)"},
         {}},
        {"brief script, nothing running",
         [](StatusMenuState &s) { s.briefScript = true, s.hasEveningBrief = true; },
         {"Rewrite Today's Briefing", "Rewrite Evening Briefing"},
         {"Copy Today's Brief Request"}},
        {"no brief script, no evening brief",
         [](StatusMenuState &s) { s.eveningRunning = true; },
         {"Copy Today's Brief Request", "Paste Today's Brief"},
         {"Rewrite Today's Briefing", "Writing Evening Briefing\u2026 (off)"}},
        {"started at login", [](StatusMenuState &s) { s.loginEnabled = true; }, {"[x] Launch at Login"}, {}},
    };
    for (const Row &r : rows) {
        // A new state for each row keeps one row's changes out of the next, so rows can be added
        // or reordered freely.
        StatusMenuState s = plainDay();
        r.set(s);
        const QStringList got = lines(s);
        // EXPECT rather than ASSERT lets the loop go on after a miss, so one run reports the
        // missing lines of all rows, with the row's name to tell them apart.
        for (const QString &want : r.has)
            EXPECT_TRUE(got.contains(want)) << r.name << "\n  missing: " << want.toStdString() << "\n  in:\n    "
                                            << got.join("\n    ").toStdString();
        // The trailing underscore is needed because "not" is an operator keyword in C++.
        for (const QString &not_ : r.hasNot)
            EXPECT_FALSE(got.contains(not_)) << r.name << "\n  unexpected: " << not_.toStdString();
    }
}

// Checks what a chosen entry hands on, which the rendered lines don't show: a wrong action or
// value would leave the text tests passing.
TEST(StatusMenuModel, ListEntriesCarryTheirValueAndCalendarsTheirId) {
    StatusMenuState s = plainDay();
    s.calendarGranted = true;
    s.calendars = {{"/c/work", "Work", "dav", true}};
    // Keys are the parent's title up to its first colon, a slash and the child's title, so "Work
    // Length: 5 min" with "10 min" becomes "Work Length/10 min" and does not depend on the current
    // setting. A key that isn't found yields a default MenuEntry, so a changed title fails the
    // comparison and does not crash.
    QHash<QString, MenuEntry> byTitle;
    for (const MenuEntry &e : statusMenu(s))
        for (const MenuEntry &c : e.children) byTitle.insert(e.title.section(':', 0, 0) + "/" + c.title, c);
    EXPECT_EQ(byTitle.value("Work Length/10 min").action, MenuAction::setWork);
    // The value travels as a number, not as the title's text; StatusMenuSetters leaves the work
    // length unchanged when it is given a string.
    EXPECT_EQ(byTitle.value("Work Length/10 min").data, QVariant(10));
    EXPECT_EQ(byTitle.value("Break Length/45 min").action, MenuAction::setBreak);
    EXPECT_EQ(byTitle.value("Break Length/45 min").data, QVariant(45));
    // The key contains the computed hours, 8 blocks of 30 min, so it also depends on the default
    // work and break lengths.
    EXPECT_EQ(byTitle.value("Daily Capacity/8 blocks (≈ 4 h)").data, QVariant(8));
    // The title uses the 12-hour clock and the data the 24-hour one: 6 PM is 18.
    EXPECT_EQ(byTitle.value("Workday Ends/6 PM").data, QVariant(18));
    const MenuEntry cal = byTitle.value("My Meeting Calendars/Work  \u00B7  dav");
    EXPECT_EQ(cal.action, MenuAction::toggleCal);
    // The calendar is identified by its path, so the toggle does not depend on the name or on the
    // text after the dot.
    EXPECT_EQ(cal.data, QVariant(QStringLiteral("/c/work")));
    EXPECT_TRUE(cal.ticked);
}

}  // namespace
