// The break countdown: time text, ring, reminder and household lines, and its controls.
#include "screens/break_dial.h"
#include "kit/hold_to_unlock.h"
#include "tests/screens/screen_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Dial {
    ScreenFixture f;
    BreakDial view{f.b(), *f.app, f.clock};
    Dial() {
        f.b().setStage(Stage::onBreak);
        f.defaults.setInt(QStringLiteral("break"), 25);
    }
    BreakDial::Readout at(double secondsLeft) {
        f.b().setEndAt(f.clock.now().addMSecs(qint64(secondsLeft * 1000)));
        return view.readout(f.clock.now());
    }
};
}  // namespace

TEST(BreakDial, CountdownTextAndRing) {
    Dial d;
    struct Case {
        double left;
        QString time;
        double progress;
    } cases[] = {
        {1500, "25:00", 1.0},         // a full break ahead: the ring is closed
        {750, "12:30", 0.5},          // shortened before a meeting: partly open
        {2100, "35:00", 1.0},         // after "10 More Min": the text runs past the length
        {59.2, "1:00", 59.2 / 1500},  // seconds round up
        {0.4, "0:01", 0.02},          // the sliver never goes
        {-30, "0:00", 0.02},          // past the end until the tick moves on
        {4500, "75:00", 1.0},         // minutes are not capped
    };
    for (const Case &c : cases) {
        const auto r = d.at(c.left);
        EXPECT_EQ(r.time, c.time) << c.left;
        EXPECT_NEAR(r.progress, qMax(0.02, c.progress), 1e-9) << c.left;
    }
}

TEST(BreakDial, AShortBreakIsMeasuredAgainstAFullMinute) {
    Dial d;
    d.f.defaults.setInt(QStringLiteral("break"), 1);
    d.f.b().setActiveBreakMin(qint64(0));  // a zero-length break divides by 60, not by 0
    EXPECT_NEAR(d.at(30).progress, 0.5, 1e-9);
}

TEST(BreakDial, WithoutAnActivityAndWithTheReminderNote) {
    Dial d;
    auto r = d.at(600);
    EXPECT_EQ(r.emoji, QStringLiteral("🌿"));
    EXPECT_EQ(r.title, QStringLiteral("Break"));
    EXPECT_TRUE(r.how.isEmpty());
    EXPECT_FALSE(r.showReminder);
    d.f.b().setDingNote(QStringLiteral("\u231a Saved for 10:25"));
    r = d.view.readout(d.f.clock.now());
    EXPECT_TRUE(r.showReminder);
    EXPECT_EQ(r.reminder, QStringLiteral("Saved for 10:25"));
    d.f.b().setDingNote(QStringLiteral("\u231a "));
    r = d.view.readout(d.f.clock.now());
    EXPECT_TRUE(r.showReminder);  // the row depends on the note, not on what is left of it
    EXPECT_TRUE(r.reminder.isEmpty());
}

TEST(BreakDial, HouseholdLineOnlyForARoomAndOnlyTheFirstMember) {
    Dial d;
    d.f.b().setHouseLive({{"Sam", "Kitchen"}, {"Alex", "Bath"}});
    d.f.b().setAct(activity("walk", "outdoors"));
    EXPECT_TRUE(d.at(600).household.isEmpty());
    d.f.b().setAct(activity("bedroom", "home", 3, QStringList{"clean"}));
    EXPECT_EQ(d.at(600).household, QStringLiteral("🧹 Sam is tackling kitchen right now \u2014 divide and conquer."));
}

TEST(BreakDial, ButtonsAndTheHeldUnlock) {
    Dial d;
    d.at(600);
    d.view.resize(1280, 900);
    d.view.grab();
    for (const char *region : {"finishEarly", "extendBreak"}) {
        const auto r = d.view.regions().rect(region);
        ASSERT_TRUE(r.has_value()) << region;
        QTest::mouseClick(&d.view, Qt::LeftButton, {}, r->center().toPoint());
    }
    HoldToUnlock *hold = d.view.hold();
    QTest::mousePress(hold, Qt::LeftButton, {}, hold->rect().center());
    d.f.clock.advance(2.5);
    hold->poll();
    EXPECT_EQ(d.f.app->calls, (QStringList{"finishEarly", "extendBreak"}));
    d.f.clock.advance(0.5);
    hold->poll();
    EXPECT_EQ(d.f.app->calls, (QStringList{"finishEarly", "extendBreak", "unlock"}));
}
