// Settings kept in the defaults store.
#include "brain_fixture.h"

namespace {

// Nothing is stored, so the getters answer with their defaults. Lengths are in seconds: 5 minutes
// of work give a workLen() of 300.
TEST_F(BrainTest, SettingsOfAnEmptyStore) {
    Brain &b = make();
    EXPECT_EQ(b.workMin(), 5);
    EXPECT_EQ(b.breakMin(), 25);
    EXPECT_EQ(b.workLen(), 300);
    EXPECT_EQ(b.cap(), 14);
    EXPECT_EQ(b.workEnd(), 17);
    EXPECT_TRUE(b.weekendsOff());
    EXPECT_TRUE(b.eveningLock());
    EXPECT_FALSE(b.focusGuard());
    EXPECT_EQ(b.workMode(), QStringLiteral("elastic"));
    EXPECT_TRUE(b.isElastic());
    // Days count from Sunday as 1, so 2 to 6 are Monday to Friday, what is left while weekends are
    // off.
    EXPECT_EQ(b.workdays(), (QSet<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(b.morningDone() || b.overridden() || b.eventID());
}

// A value of the wrong type counts as missing and gives the default, while a number out of range
// is pulled to the nearest limit: a cap of -3 reads as 1, a workEnd of 30 as 24.
TEST_F(BrainTest, WrongTypesFallBackAndTimerSettingsAreClamped) {
    store.setString("work", "10");
    store.setInt("break", 0);
    store.setInt("cap", -3);
    store.setInt("workEnd", 30);
    // An integer is not taken for a boolean, so this 0 does not switch weekends off.
    store.setInt("weekendsOff", 0);
    store.setString("workMode", "turbo");
    Brain &b = make();
    EXPECT_EQ(b.workMin(), 5);
    // A stored 0 would make every break end at once: it is used as 1 minute.
    EXPECT_EQ(b.breakMin(), 1);
    EXPECT_EQ(b.breakLen(), 60);
    EXPECT_EQ(b.cap(), 1);
    EXPECT_EQ(b.workEnd(), 24);
    EXPECT_TRUE(b.weekendsOff());
    // An unknown mode is returned as stored and still counts as elastic.
    EXPECT_EQ(b.workMode(), QStringLiteral("turbo"));
    EXPECT_TRUE(b.isElastic());
    // What is stored stays as it was.
    EXPECT_EQ(store.integer("break").value, 0);
    EXPECT_EQ(store.integer("cap").value, -3);

    b.setWorkMode("classic");
    EXPECT_FALSE(b.isElastic());
    b.setWeekendsOff(false);
    EXPECT_EQ(b.workdays().size(), 7);
    b.setWorkMin(0);
    EXPECT_EQ(b.workLen(), 60);
    b.setActiveBreakMin(-5);  // e.g. a damaged stored machine state
    EXPECT_EQ(b.effectiveBreakLen(), 60);
}

// Without a stored answer, setupDone() looks for history.json at the time of the call, and an
// empty list is enough. A stored false wins over the file.
TEST_F(BrainTest, SetupDoneFallsBackToTheHistoryFile) {
    Brain &b = make();
    EXPECT_FALSE(b.setupDone());
    write("history.json", "[]");
    EXPECT_TRUE(b.setupDone());
    b.setSetupDone(false);
    EXPECT_FALSE(b.setupDone());
}

// The flag is stored as the day it was set for, so nothing has to reset it at midnight: it just
// stops matching the new day.
TEST_F(BrainTest, DayFlagsLapseWithTheDay) {
    store.setString("morningDay", "2026-03-08");
    Brain &b = make();
    EXPECT_FALSE(b.morningDone());
    b.setMorningDone(true);
    EXPECT_EQ(store.string("morningDay").value, QStringLiteral("2026-03-09"));
    EXPECT_TRUE(b.morningDone());
    clock.set(berlin(2026, 3, 10, 0, 0, 1));
    EXPECT_FALSE(b.morningDone());
    b.setMorningDone(false);
    EXPECT_FALSE(store.contains("morningDay"));
    EXPECT_EQ(b.dayKey(berlin(2025, 3, 5, 12)), QStringLiteral("2025-03-05"));
}

TEST_F(BrainTest, LockFollowsOverrideAndLockOff) {
    clock.set(berlin(2026, 3, 14, 11));  // a Saturday
    Brain &b = make();
    ASSERT_TRUE(b.lock());
    EXPECT_TRUE(b.lock()->isReset());
    b.setOverridden(true);
    EXPECT_FALSE(b.lock());
    b.setOverridden(false);
    b.setLockOff(true);
    EXPECT_FALSE(b.lock());
    b.setLockOff(false);
    clock.set(berlin(2026, 3, 9, 18));  // Monday after the workday
    // 18:00 is past the default workEnd of 17.
    EXPECT_TRUE(b.lock()->isEvening());
}

// Setting the same identifier again is silent. Clearing it counts as a change, removes the key and
// leaves the house identifier alone.
TEST_F(BrainTest, EventIdentifiers) {
    Brain &b = make();
    int eventChanges = 0;
    QObject::connect(&b, &Brain::eventIDChanged, [&] { ++eventChanges; });
    b.setEventID(QStringLiteral("EV"));
    b.setEventID(QStringLiteral("EV"));
    b.setHouseEventID(QStringLiteral("HV"));
    EXPECT_EQ(b.eventID(), QStringLiteral("EV"));
    EXPECT_EQ(eventChanges, 1);
    b.setEventID(std::nullopt);
    EXPECT_EQ(eventChanges, 2);
    EXPECT_FALSE(store.contains("eventID"));
    EXPECT_EQ(b.houseEventID(), QStringLiteral("HV"));
}

}  // namespace
