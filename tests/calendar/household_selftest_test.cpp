// The household self-test on a calendar folder of the test's own: its report
// without access, without rooms, and in full, and that it leaves no event.

#include "app/desktop/house_selftest.h"
#include "engine/draw.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/vdir_store.h"
#include "platform/stores/memory_defaults.h"
#include "vdir_fixture.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

Activity act(const QString &id, const QString &name, bool room, double from = 0) {
    Activity a;
    a.id = id;
    a.emoji = "•";
    a.name = name;
    a.category = room ? "home" : "move";
    a.from = from;
    a.to = 24;
    a.maxPerDay = 5;
    if (room) a.groups = QStringList{"clean"};
    return a;
}

struct SelfTest {
    VdirFixture fx;
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone("Europe/Berlin")).toUTC()};
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    VdirCalStore store{VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [this] { return clock.now(); }}};
    Ding ding{store, prefs, clock, scheduler, notifier};
    Cal cal{QTimeZone("Europe/Berlin")};

    explicit SelfTest(bool grant = true) {
        testApp();
        if (grant) {
            ding.requestCalendar();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
    }
    // Its report, once it hands it in.
    QStringList run(const Catalog &catalog) {
        std::optional<QStringList> report;
        houseSelfTest(ding, catalog, {}, clock.now(), cal, [&](const QStringList &lines) { report = lines; });
        while (!report) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *report;
    }
    int homeEvents() {
        const auto home = ding.homeCalendar();
        if (!home) return -1;
        return int(store.events(clock.now().addDays(-30), clock.now().addDays(30), {home->id}).size());
    }
};

Catalog withRooms() {
    Catalog c;
    c.activities = {act("stretch", "Stretch", false), act("clean-kitchen", "Kitchen reset", true),
                    act("clean-bath", "Bathroom", true)};
    return c;
}

TEST(HouseSelfTest, WithoutCalendarAccessOneLineAndNothingMade) {
    SelfTest t(false);
    EXPECT_EQ(t.run(withRooms()), QStringList{"calendar: nil on -"});
    EXPECT_TRUE(t.store.calendars(CalEntity::Events).isEmpty());
}

TEST(HouseSelfTest, WithoutRoomsOnlyTheCalendarLineAndTheCalendarIsMade) {
    SelfTest t;
    Catalog c;
    c.activities = {act("stretch", "Stretch", false)};
    EXPECT_EQ(t.run(c), QStringList{"calendar: Wrenfield Home on cal"});
    EXPECT_EQ(t.homeEvents(), 0);
}

TEST(HouseSelfTest, SimulatedClaimKeepsTheRoomOutOfTheDrawAndBothEventsGoAfterwards) {
    SelfTest t;
    // The shared calendar already holds more files than a store reads in
    // place: the read back waits for its reader.
    const QString home = t.fx.collection("home", "Wrenfield Home");
    for (int i = 0; i < 70; ++i)
        t.fx.item(home, QString("old-%1.ics").arg(i),
                  "BEGIN:VEVENT\nUID:old-" + QByteArray::number(i) +
                      "\nSUMMARY:Old\nDTSTART:20200302T100000Z\nDURATION:PT1H\nEND:VEVENT\n");
    const Catalog c = withRooms();
    // Without the household, the draw would offer the kitchen.
    Draw free = Engine::draw(c, {}, t.clock.now(), std::nullopt, true, {}, {});
    ASSERT_TRUE(
        std::any_of(free.pool.begin(), free.pool.end(), [](const Activity &a) { return a.id == "clean-kitchen"; }));

    const QStringList lines = t.run(c);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "calendar: Wrenfield Home on cal");
    // The simulated member's claim is read back live; the own claim is skipped as mine.
    EXPECT_EQ(lines[1], R"(read back: ["clean-kitchen live"] live: ["Tester: Kitchen reset"])");
    EXPECT_EQ(lines[2], "expected room blocked: clean-kitchen; draw pool has it: false");
    static const QRegularExpression own("^own claim id: (.+\\.ics) \\(skipped on read as mine\\)$");
    EXPECT_TRUE(own.match(lines[3]).hasMatch()) << lines[3].toStdString();
    EXPECT_EQ(t.homeEvents(), 0) << "the self-test left events behind";
    EXPECT_EQ(QDir(home).entryList({"*.ics"}, QDir::Files).size(), 70);

    // A second run finds the calendar it made and reports the same.
    const QStringList again = t.run(c);
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again.mid(0, 3), lines.mid(0, 3));
    EXPECT_EQ(t.homeEvents(), 0);
}

// Before the kitchen's earliest hour the draw leaves it out without any claim:
// the report says the check was not made rather than passing it.
TEST(HouseSelfTest, ACheckThatCantBeMadeAtThisHourSaysSo) {
    SelfTest t;
    Catalog c = withRooms();
    c.activities[1] = act("clean-kitchen", "Kitchen reset", true, 8);
    t.clock.set(QDateTime(QDate(2026, 3, 2), QTime(6, 0), QTimeZone("Europe/Berlin")).toUTC());
    const QStringList lines = t.run(c);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], R"(read back: ["clean-kitchen live"] live: ["Tester: Kitchen reset"])");
    EXPECT_EQ(lines[2],
              "expected room blocked: clean-kitchen; draw pool has it: not checked, the draw leaves the room out at "
              "this hour");
    EXPECT_EQ(t.homeEvents(), 0);
}

}  // namespace
