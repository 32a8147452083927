/*
 * Exercises two schedulers that share one job id type: a fake moved by hand over a settable clock,
 * and the Qt one on a real event loop. The fake's tests pass seconds in a single call and compare
 * run order, clock readings and what is still pending. The Qt test waits in real time, so it needs
 * its own way out of the loop.
 */
#include "fake_scheduler.h"
#include "platform/core/qt_scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(FakeScheduler, RunsJobsInDueOrderWithTheClockAtEachDueTime) {
    ManualClock clock;
    FakeScheduler s(clock);
    const QDateTime t0 = clock.now();
    QStringList ran;
    QList<qint64> at;
    // The name is captured by value because it is a parameter of note and is gone when the
    // returned job runs; the lists and the clock outlive the jobs.
    auto note = [&](const char *name) { return [&, name] { ran << name, at << t0.msecsTo(clock.now()); }; };
    s.after(2.0, note("b"));
    s.after(0.7, note("a"));
    s.after(2.0, note("b2"));  // same instant: order of scheduling
    const auto gone = s.after(1.0, note("cancelled"));
    s.cancel(gone);
    s.cancel(gone);  // twice, and an unknown id, do nothing
    s.cancel(999);

    s.advance(1.9);
    EXPECT_EQ(ran, QStringList({"a"}));
    EXPECT_EQ(t0.msecsTo(clock.now()), 1900);
    s.advance(5);
    EXPECT_EQ(ran, QStringList({"a", "b", "b2"}));
    // The second advance goes from 1900 to 6900 ms, yet both jobs read 2000: the clock stops at
    // each due time.
    EXPECT_EQ(at, QList<qint64>({700, 2000, 2000}));
    EXPECT_EQ(t0.msecsTo(clock.now()), 6900);
    EXPECT_EQ(s.pending(), 0);
}

TEST(FakeScheduler, RepeatsUntilCancelledAndRunsWorkScheduledByAJob) {
    ManualClock clock;
    FakeScheduler s(clock);
    int ticks = 0;
    QStringList ran;
    Scheduler::JobId tick = 0;
    // The job reads its own id through the reference, which works because it first runs in
    // advance(), after the assignment.
    tick = s.every(0.5, [&] {
        if (++ticks == 3) s.after(0, [&] { ran << "from tick 3"; });
        if (ticks == 6) s.cancel(tick);  // a repeating job may cancel itself
    });
    s.advance(10);
    // Ten seconds hold twenty periods of 0.5 s; the cancel in the sixth run, at 3 s, drops the
    // rest.
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(ran, QStringList({"from tick 3"}));
    EXPECT_EQ(s.pending(), 0);
}

TEST(QtScheduler, RunsOnceAndRepeatsOnTheEventLoop) {
    int argc = 1;
    char name[] = "scheduler_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QtScheduler s;
    QEventLoop loop;
    int once = 0, repeats = 0, cancelled = 0;
    s.after(0.01, [&] { ++once; });
    const auto c = s.after(0.02, [&] { ++cancelled; });
    s.cancel(c);
    Scheduler::JobId rep = 0;
    rep = s.every(0.01, [&] {
        if (++repeats == 3) {
            s.cancel(rep);
            // Waiting three more periods before quitting lets a repeat that survived its cancel
            // show up in the count.
            s.after(0.03, [&] { loop.quit(); });
        }
    });
    QElapsedTimer guard;
    guard.start();
    s.after(5, [&] { loop.quit(); });  // never hang the suite
    loop.exec();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(repeats, 3);
    // Staying under 4 s proves that the third repeat ended the loop, not the 5 s fallback.
    EXPECT_LT(guard.elapsed(), 4000);
}

}  // namespace
