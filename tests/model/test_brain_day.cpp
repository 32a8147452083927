// Morning ticks, briefs, the day's figures, rooms, the reel.
#include "brain_fixture.h"

#include "engine/starter.h"

#include <QJsonArray>
#include <cmath>
#include <functional>

namespace {

// Builds the stored form of the morning ticks: the day they belong to and the indexes that are on.
QJsonObject ticks(const char *day, QJsonArray on) { return {{"day", day}, {"on", on}}; }

TEST_F(BrainTest, MorningTicksAreKeptForTheDay) {
    // The day has to be the one the test clock shows, 9 March, for the ticks to count.
    store.setObject("morningChecks", ticks("2026-03-09", {1}));
    Brain &b = make();
    EXPECT_EQ(b.checks(), (QSet<int>{1}));
    b.setChecks({2, 0});
    // A QSet has no order of its own, so the indexes are expected in ascending order: {2, 0} is
    // stored as [0, 2].
    EXPECT_EQ(store.object("morningChecks").value, ticks("2026-03-09", {0, 2}));

    // In the preview, changed ticks stay out of the store: the empty set leaves {0, 2} saved. In
    // the review they are saved again.
    b.setPeek(MorningPeek::preview);
    b.setChecks({});
    EXPECT_EQ(b.savedChecks(), (QSet<int>{0, 2}));
    b.setPeek(MorningPeek::review);
    b.setChecks({3});
    EXPECT_EQ(b.savedChecks(), (QSet<int>{3}));

    store.setObject("morningChecks", ticks("2026-03-08", {1}));
    EXPECT_TRUE(b.savedChecks().isEmpty());
    // One entry that is no number voids the whole list; the valid 1 beside it is not kept.
    store.setObject("morningChecks", ticks("2026-03-09", {1, "2"}));
    EXPECT_TRUE(b.savedChecks().isEmpty());
}

TEST_F(BrainTest, YesterdaysTicksAreReplacedAtStart) {
    store.setObject("morningChecks", ticks("2026-03-08", {1, 2}));
    Brain &b = make();
    EXPECT_TRUE(b.checks().isEmpty());
    // Starting is enough to replace the old day's ticks in the store; no call to setChecks is
    // needed.
    EXPECT_EQ(store.object("morningChecks").value, ticks("2026-03-09", {}));
}

TEST_F(BrainTest, ChecklistAndWhatIsLeft) {
    Catalog c = Engine::starterCatalog(clock.now());
    c.checklist = QStringList{"a", "b", "c", "d", "e"};
    writeCatalog(c);
    Brain &b = make();
    b.setChecks({1, 3, 7});
    // Index 7 lies past the five items and must not count as done: 5 - 2 = 3, not 2.
    EXPECT_EQ(b.checksLeft(), 3);
    c.checklist = QStringList{};
    writeCatalog(c);
    clock.advance(1);
    EXPECT_EQ(b.checksLeft(), 0);
    c.checklist.reset();
    writeCatalog(c);
    // A catalog without a checklist gets the engine's own, whereas the empty list above was taken
    // at its word and left nothing to do.
    EXPECT_EQ(b.checklist(), Engine::morningChecklist());
}

TEST_F(BrainTest, BriefTextsFollowTheDay) {
    Brain &b = make();
    EXPECT_EQ(QFileInfo(b.briefingURL()).fileName(), QStringLiteral("briefing-2026-03-09.md"));
    write("briefing-2026-03-09.md", "# Today\nGo.");
    // These bytes are not valid UTF-8, so the evening text stays unset instead of showing
    // replacement characters.
    write("briefing-evening-2026-03-09.md", "\xff\xfe bad utf-8");
    b.loadBriefing();
    b.loadEvening();
    EXPECT_EQ(b.briefing(), QStringLiteral("# Today\nGo."));
    EXPECT_FALSE(b.eveningBriefing());
    // One minute into the next day the file name has changed, and loading must drop yesterday's
    // text because no file exists for the 10th.
    clock.set(berlin(2026, 3, 10, 0, 1));
    b.loadBriefing();
    EXPECT_FALSE(b.briefing());

    EXPECT_FALSE(b.hasEveningBrief());
    // A style file by itself does not make an evening brief; the answer changes once brief.sh is
    // there.
    write("brief-style-evening.md", "short");
    EXPECT_FALSE(b.hasEveningBrief());
    write("brief.sh", "#!/bin/sh");
    EXPECT_TRUE(b.hasEveningBrief());

    // An empty style and no style differ: the empty string keeps a file, nullopt removes it.
    // Removing it a second time must do no harm.
    b.setBriefStyle(QString());
    EXPECT_TRUE(exists("brief-style.md"));
    EXPECT_EQ(b.briefStyle(), QString(""));
    b.setBriefStyle(std::nullopt);
    b.setBriefStyle(std::nullopt);
    EXPECT_FALSE(exists("brief-style.md"));
    EXPECT_FALSE(b.briefStyle());

    // An unreadable style is said and copied aside once for this version of the file.
    write("brief-style.md", "\xff bad");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.briefStyle());
    EXPECT_FALSE(b.briefStyle());
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.count("brief-style.md cannot be shown"), 1) << qPrintable(said);
    EXPECT_EQ(QDir(tmp.path()).entryList({"brief-style.broken*"}).size(), 1);
}

TEST_F(BrainTest, TodoRules) {
    Brain &b = make();
    // A title that is blank after trimming is dropped before any save, so not even an empty list
    // file appears.
    b.addTodo(" \n\t ", true);
    EXPECT_FALSE(exists("todos.json"));
    b.addTodo("  Write report\n", true);
    // At most one to-do is pinned: pinning this one takes the pin from "Write report". Adding an
    // unpinned one later leaves the pin where it is.
    b.addTodo("Call Sam", true);
    ASSERT_EQ(b.todos().size(), 2);
    EXPECT_EQ(b.todos()[0].title, QStringLiteral("Write report"));
    EXPECT_FALSE(b.todos()[0].isPinned);
    EXPECT_TRUE(b.todos()[1].isPinned);
    b.addTodo("Later", false);
    EXPECT_TRUE(b.todos()[1].isPinned);

    const QString first = b.todos()[0].id;
    b.toggleTodo(first);
    EXPECT_EQ(b.todos()[0].completedAt, clock.now());
    b.toggleTodo(first);
    // Undoing a to-do clears its completion time too, so no open entry carries one.
    EXPECT_FALSE(b.todos()[0].isDone || b.todos()[0].completedAt);
    b.togglePinTodo(first);
    EXPECT_TRUE(b.todos()[0].isPinned && !b.todos()[1].isPinned);
    b.togglePinTodo(first);
    for (const DailyTodo &t : b.todos()) EXPECT_FALSE(t.isPinned);
    // An unknown id must be rejected before pins are touched.
    b.togglePinTodo("no such id");
    for (const DailyTodo &t : b.todos()) EXPECT_FALSE(t.isPinned) << "an unknown id pins nothing";
    b.toggleTodo("no such id");
    EXPECT_EQ(decodeTodos(read("todos.json"))->size(), 3);
    // Index 1 is "Call Sam", so the neighbours on both sides must survive in their order.
    b.deleteTodo(b.todos()[1].id);
    ASSERT_EQ(b.todos().size(), 2);
    EXPECT_EQ(b.todos()[0].title, QStringLiteral("Write report"));
    EXPECT_EQ(b.todos()[1].title, QStringLiteral("Later"));
    EXPECT_EQ(decodeTodos(read("todos.json")), b.todos());
}

// Each change is saved by itself: a restart finds the list as it was left.
TEST_F(BrainTest, EveryTodoChangeIsThereAfterARestart) {
    // make() starts a new Brain on the same folder and puts it in brain, so calling it again below
    // acts as a restart.
    make().addTodo("Write report", false);
    brain->addTodo("Call Sam", false);
    brain->addTodo("Later", false);
    // The changes build on each other, and each index refers to the list the step before it left
    // behind.
    const struct {
        const char *what;
        std::function<void(Brain &)> change;
    } changes[] = {
        {"added", [](Brain &b) { b.addTodo("Pack", true); }},
        {"done", [](Brain &b) { b.toggleTodo(b.todos()[0].id); }},
        {"pinned, the other one unpinned", [](Brain &b) { b.togglePinTodo(b.todos()[1].id); }},
        {"deleted", [](Brain &b) { b.deleteTodo(b.todos()[2].id); }},
        {"the done ones cleared", [](Brain &b) { b.clearCompletedTodos(); }},
    };
    for (const auto &c : changes) {
        c.change(*brain);
        // Copied before make() replaces the Brain that owns the list.
        const QList<DailyTodo> left = brain->todos();
        EXPECT_EQ(make().todos(), left) << c.what;
    }
    // Four entries after "Pack" is added, three after "Later" is deleted, two after the finished
    // "Write report" is cleared.
    EXPECT_EQ(brain->todos().size(), 2);
}

TEST_F(BrainTest, TodoDisplayOrder) {
    Brain &b = make();
    auto todo = [&](const char *title, bool isDone, bool pinned, int minute) {
        DailyTodo t;
        t.title = title;
        t.isDone = isDone;
        t.isPinned = pinned;
        t.createdAt = monday10().addSecs(minute * 60);
        return t;
    };
    // F was made in the same instant as B: alike in all three, they keep their order.
    b.setTodos({todo("A", true, false, 0), todo("B", false, false, 1), todo("C", false, true, 3),
                todo("D", false, false, 2), todo("E", true, true, 4), todo("F", false, false, 1)});
    // Open ones come before done ones, then pinned before unpinned, then older before newer. E
    // thus precedes A although it was made later, and B and F need a stable sort to keep their
    // places.
    QStringList order;
    for (const DailyTodo &t : b.sortedTodos()) order << t.title;
    EXPECT_EQ(order, (QStringList{"C", "B", "F", "D", "E", "A"}));
    EXPECT_EQ(b.topFocusTodo()->title, QStringLiteral("C"));
    // The index is that of the list as set, not of the display order: 2 is C. Once it is done, its
    // pin no longer keeps it on top.
    b.toggleTodo(b.todos()[2].id);
    EXPECT_EQ(b.topFocusTodo()->title, QStringLiteral("B"));
    b.clearCompletedTodos();
    // A, E and now C are done, which leaves B, D and F.
    EXPECT_EQ(b.todos().size(), 3);
}

TEST_F(BrainTest, WorkSummary) {
    Brain &b = make();
    EXPECT_EQ(b.workSummary(), QStringLiteral("💻 No computer time logged yet today"));
    EXPECT_EQ(Brain::hm(59), QStringLiteral("59m"));
    EXPECT_EQ(Brain::hm(60), QStringLiteral("1h 0m"));
    EXPECT_EQ(Brain::hm(125), QStringLiteral("2h 5m"));
    EXPECT_EQ(Brain::hm(-3), QStringLiteral("-3m"));
    const QDateTime t0 = berlin(2026, 3, 9, 7);
    // The three sessions of today last 25, 40 and 31 minutes, together 96 or 1h 36m. Against 25
    // planned minutes each, the last two run over by 15 and 6, which gives the 21. Yesterday's
    // session adds nothing, although it has no end.
    b.setWork({{berlin(2026, 3, 8, 23), std::nullopt, 25, 0, {}},  // yesterday, still open
               {t0, t0.addSecs(25 * 60), 25, 0, {}},
               {t0.addSecs(3600), t0.addSecs(3600 + 40 * 60), 25, 0, {}},
               {t0.addSecs(7200), t0.addSecs(7200 + 31 * 60), 25, 0, {}}});
    EXPECT_EQ(b.workSummary(), QStringLiteral("💻 1h 36m on the computer today · 2 ran long (+21m)"));
    EXPECT_EQ(b.openWork(), 0);
    // A session without an end counts up to the clock's present time: 90 minutes, 65 more than
    // planned.
    b.setWork({{clock.now().addSecs(-90 * 60), std::nullopt, 25, 0, {}}});
    EXPECT_EQ(b.workSummary(), QStringLiteral("💻 1h 30m on the computer today · 1 ran long (+1h 5m)"));
    // Exactly the planned time is not long; a note appears from one whole minute over.
    b.setWork({{t0, t0.addSecs(25 * 60), 25, 0, {}}});
    EXPECT_EQ(b.workSummary(), QStringLiteral("💻 25m on the computer today"));
    b.setWork({{t0, t0.addSecs(26 * 60), 25, 0, {}}});  // exactly one minute over
    EXPECT_EQ(b.workSummary(), QStringLiteral("💻 26m on the computer today · 1 ran long (+1m)"));
}

TEST_F(BrainTest, DayFigures) {
    Brain &b = make();
    const QDateTime t = berlin(2026, 3, 9, 8);
    // Of today's five records, a, c and e were done, b has no answer and d was not done. x is
    // yesterday's, so its 30 minutes must stay out of the sum.
    b.setHistory({done("x", berlin(2026, 3, 8, 20), true, 30), done("a", t, true, 12.4), done("b", t, std::nullopt),
                  done("c", t, true, 7.3), done("d", t, false), done("e", t, true)});
    EXPECT_EQ(b.today().size(), 5);
    // Counted back from the newest record: e counts and d ends the run.
    EXPECT_EQ(b.streak(), 1);
    EXPECT_EQ(b.didCount(), 3);
    // The sum is 44.7 and is rounded once at the end.
    EXPECT_EQ(b.breakMinutes(), 45);  // 12.4 + 7.3 + 25 (no minutes: the break setting)
    store.setString("break", "long");
    // With a text in the setting, the record without minutes still counts as 25.
    EXPECT_EQ(b.breakMinutes(), 45);
    // A run that reaches today's first record counts it.
    b.setHistory({done("a", t, true), done("b", t, std::nullopt), done("c", t, true)});
    // The unanswered b neither counts nor breaks the run, so a and c make 2.
    EXPECT_EQ(b.streak(), 2);
}

TEST_F(BrainTest, FindActivityPrefersTheCatalog) {
    Catalog c = Engine::starterCatalog(clock.now());
    Activity mine = c.activities[0];
    writeCatalog(c);
    Brain &b = make();
    // Same id but another name, so the name tells which source answered.
    Activity injected = mine;
    injected.name = "From the phone";
    Activity other = activity("audible-1", "move");
    b.setInjectedActivities({injected, other});
    EXPECT_EQ(b.findActivity(mine.id)->name, mine.name);
    EXPECT_EQ(b.findActivity("audible-1"), other);
    EXPECT_FALSE(b.findActivity("nope"));
}

TEST_F(BrainTest, RoomStatistics) {
    Catalog c;
    // clean-bath, kitchen and laundry are the rooms here; the other two lie outside the home
    // category.
    c.activities = {activity("clean-bath", "home", {"clean"}), activity("kitchen", "home"),
                    activity("clean-car", "errands"), activity("laundry", "home"), activity("walk", "move")};
    writeCatalog(c);
    Brain &b = make();
    const QDateTime now = clock.now();
    b.setHistory({done("kitchen", now.addSecs(-3 * 86400), true, 12, 2),
                  done("laundry", now.addSecs(-11 * 86400), true, std::nullopt, 3),
                  done("laundry", now.addSecs(-2 * 86400), false, 40, 1)});
    Done theirs = done("laundry", now.addSecs(-86400), true, 20);
    b.setHousehold({theirs});
    const QList<Brain::RoomStat> stats = b.houseStats();
    QStringList ids;
    for (const auto &s : stats) ids << s.id;
    // clean-car is not a room: wrong category and no cleaning group.
    // clean-bath (never done) 50; laundry: 30 + 3 + 4 + 0 + 1 = 38; kitchen 25.4.
    EXPECT_EQ(ids, (QStringList{"clean-bath", "laundry", "kitchen"}));
    EXPECT_DOUBLE_EQ(stats[2].attention, 20 + 0 + 2.4 + 0 + 3);
    // The user's own visit eleven days ago and the household's of yesterday. The laundry record
    // marked as not done is no visit, so its rating of 1 and its 40 minutes leave no trace in the
    // checks below.
    EXPECT_EQ(stats[1].times, 2);
    EXPECT_EQ(stats[1].mess, 3);  // the household visit had no rating
    EXPECT_EQ(stats[1].lastDone, now.addSecs(-86400));
    // Only visits with recorded minutes enter the average: the household's 20 stands alone and is
    // not halved by the visit without any.
    EXPECT_EQ(stats[1].avgMins, 20);
    EXPECT_EQ(b.roomsNeedingYou(), 1);  // laundry: rough; the bath never done does not count

    // Later changes of the visits and of the rooms are seen.
    const auto statOf = [&](const QString &id) {
        // Asks for the statistics anew each time, so every check below sees whether the latest
        // change has arrived. An unknown id gives an empty RoomStat.
        for (const auto &s : b.houseStats())
            if (s.id == id) return s;
        return Brain::RoomStat{};
    };
    // A household visit at the same time as the user's own counts as the later one.
    b.setHousehold({done("laundry", now.addSecs(-11 * 86400), true, 30, 1)});
    EXPECT_EQ(statOf("laundry").mess, 1);
    EXPECT_EQ(statOf("laundry").avgMins, 30);
    b.setHousehold({});
    // Taking the household's visits away leaves the one the user made.
    EXPECT_EQ(statOf("laundry").times, 1);
    EXPECT_FALSE(statOf("laundry").avgMins) << "no visit recorded minutes";
    // The last record of the history now another room's: it counts for that room alone.
    b.setHistory({done("kitchen", now.addSecs(-3 * 86400), true, 12, 2),
                  done("laundry", now.addSecs(-11 * 86400), true, std::nullopt, 3),
                  done("kitchen", now.addSecs(-2 * 86400), true, 40, 1)});
    EXPECT_EQ(statOf("laundry").times, 1);
    EXPECT_EQ(statOf("kitchen").times, 2);
    c.activities.append(activity("clean-den", "home"));
    writeCatalog(c);
    clock.advance(1);
    // The three rooms from before and clean-den.
    EXPECT_EQ(b.houseStats().size(), 4);
}

TEST_F(BrainTest, RoomsLeftForMoreThanTenDaysNeedYou) {
    Catalog c;
    c.activities = {activity("clean-attic", "home"), activity("clean-hall", "home"), activity("kitchen", "home"),
                    activity("clean-den", "home")};
    writeCatalog(c);
    Brain &b = make();
    const QDateTime now = clock.now();
    b.setHistory({done("clean-attic", now.addSecs(-11 * 86400), true, 10, 1),
                  done("clean-hall", now.addSecs(-9 * 86400), true, 10, 2),
                  done("clean-den", now.addSecs(-10 * 86400), true, 10, 1),  // exactly ten days: not more
                  done("kitchen", now.addSecs(-12 * 86400), false, 10, 1)});  // not done: no visit
    // Only clean-attic counts. The ratings stay at 1 and 2 so that age alone decides; the laundry
    // in the test above counted for its rating of 3 a day after its last visit.
    EXPECT_EQ(b.roomsNeedingYou(), 1);
}

TEST_F(BrainTest, RoomsWithEqualScoresKeepCatalogOrder) {
    Catalog c;
    // No room has a visit, so all scores are equal. The ids are out of alphabetical order, which
    // would expose a sort by name or an unstable one.
    for (const char *id : {"clean-d", "clean-a", "clean-c", "clean-b"}) c.activities.append(activity(id, "home"));
    writeCatalog(c);
    Brain &b = make();
    QStringList ids;
    for (const auto &s : b.houseStats()) ids << s.id;
    EXPECT_EQ(ids, (QStringList{"clean-d", "clean-a", "clean-c", "clean-b"}));
}

TEST_F(BrainTest, CancelDingClearsTheBreaksReminderAndEvent) {
    Brain &b = make();
    // Both calls go out even when there is no id to cancel; the recorder writes "-" for a missing
    // one.
    b.cancelDing();
    EXPECT_EQ(ding.calls, (QStringList{"cancel:-", "endEvent:-"}));
    ding.calls.clear();
    b.setReminderID(QStringLiteral("R1"));
    b.setEventID(QStringLiteral("E1"));
    b.cancelDing();
    EXPECT_EQ(ding.calls, (QStringList{"cancel:R1", "endEvent:E1"}));
    // The ids are forgotten after use, so a second cancel cannot hit the same reminder or event.
    EXPECT_FALSE(b.reminderID() || b.eventID());
}

TEST_F(BrainTest, ReelPositionAndSpeed) {
    Brain &b = make();
    const QDateTime s = clock.now();
    // Without an animation the reel rests at its set position, with speed 0.
    b.setReelPos(7);
    EXPECT_EQ(b.shownReel(s), 7);
    EXPECT_EQ(b.reelSpeed(s), 0);
    b.setReelAnim(Brain::ReelAnim{0, 40, s, 4});
    // The reel runs from 0 to 40 in 4 seconds and slows as a cubic. Halfway, 40 * (1 - 0.5^3) =
    // 35, and the speed, the slope of that curve, is 3 * 40 / 4 * 0.5^2 = 7.5.
    EXPECT_DOUBLE_EQ(b.shownReel(s.addSecs(2)), 35);
    EXPECT_DOUBLE_EQ(b.reelSpeed(s.addSecs(2)), 7.5);
    EXPECT_DOUBLE_EQ(b.shownReel(s.addSecs(4)), 40);
    EXPECT_DOUBLE_EQ(b.reelSpeed(s.addSecs(9)), 0);
    EXPECT_DOUBLE_EQ(b.shownReel(s.addSecs(-1)), 0);
    // Before its start the animation is held at its first instant: position 0, but already the
    // full starting speed 3 * 40 / 4 = 30.
    EXPECT_DOUBLE_EQ(b.reelSpeed(s.addSecs(-1)), 30);
    // A zero or negative duration: at rest on `to`, and never an infinite speed.
    for (double dur : {0.0, -2.0}) {
        b.setReelAnim(Brain::ReelAnim{0, 40, s, dur});
        EXPECT_EQ(b.shownReel(s), 40);
        EXPECT_EQ(b.reelSpeed(s), 0);
        // A moment before the start is no exception here: without a positive duration there is no
        // starting speed to report.
        EXPECT_EQ(b.reelSpeed(s.addSecs(-1)), 0);
        EXPECT_TRUE(std::isfinite(b.shownReel(s.addSecs(-1))));
    }
}

TEST_F(BrainTest, CategoryProgressAndColours) {
    Catalog c = Engine::starterCatalog(clock.now());
    c.categories.clear();
    // Inserted in an order that differs from the alphabetical one, which the colours below depend
    // on.
    c.categories.insert("rest", {3, 5});
    c.categories.insert("home", {1, 2});
    c.categories.insert("move", {2, 4});
    writeCatalog(c);
    Brain &b = make();
    Done skipped = done("x", clock.now(), true);
    skipped.category = "rest";
    skipped.skipped = true;
    Done notDone = done("y", clock.now(), false);
    notDone.category = "rest";
    Done walked = done("z", clock.now(), true);
    walked.category = "rest";
    b.setHistory({skipped, notDone, walked});
    // Two of the three records count, out of the 3 that "rest" declares as its first number. A
    // category the catalog lacks gives 0 of 0 instead of failing.
    EXPECT_EQ(b.progress("rest"), (Brain::Progress{2, 3}));
    EXPECT_EQ(b.progress("cooking"), (Brain::Progress{0, 0}));
    // The colour follows the category's place in alphabetical order: home, move, rest. An
    // undeclared category gets the same colour as the first place.
    EXPECT_EQ(b.tint("home"), WFColors::warm);
    EXPECT_EQ(b.tint("move"), WFColors::yellow);
    EXPECT_EQ(b.tint("rest"), WFColors::accent);
    EXPECT_EQ(b.tint("undeclared"), WFColors::warm);

    // The two-digit padding makes alphabetical order match the numbers; without it, c10 would sort
    // before c2.
    for (int i = 0; i < 12; ++i) c.categories.insert(QStringLiteral("c%1").arg(i, 2, 10, QChar('0')), {});
    c.categories.remove("rest");
    c.categories.remove("home");
    c.categories.remove("move");
    writeCatalog(c);
    clock.advance(1);
    // With twelve categories the palette starts over: place 10 has the colour of place 0, and
    // place 11 that of place 1.
    EXPECT_EQ(b.tint("c10"), WFColors::warm);
    EXPECT_EQ(b.tint("c11"), WFColors::yellow);
}

}  // namespace
