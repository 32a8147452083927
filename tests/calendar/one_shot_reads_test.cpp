// A reader that asks the calendar once (the brief's context) asks it first to
// read the days it needs, and is answered once they are read: what the
// store's reader thread still reads or expands for them comes first, and
// nothing of this thread waits for it. A crowded folder delays no other; past
// the asker's wait, the folders not read yet are named.
#include "brief/ai_brief_writer.h"
#include "brief/brief_day.h"
#include "calendar/ding.h"
#include "fake_clipboard.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

QByteArray daily(const QByteArray &title, const QDateTime &first) {
    return "BEGIN:VEVENT\nUID:standup\nSUMMARY:" + title + "\nDTSTART:" + icsTime(first) +
           "\nDURATION:PT15M\nRRULE:FREQ=DAILY\nEND:VEVENT\n";
}

QByteArray single(const QByteArray &uid, const QDateTime &start) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART:" + icsTime(start) +
           "\nDURATION:PT15M\nEND:VEVENT\n";
}

QStringList titles(const QJsonArray &events) {
    QStringList out;
    for (const QJsonValue &e : events) out << e.toObject().value("title").toString();
    return out;
}

// Runs the event loop until `ready` holds; false when it still doesn't after a
// minute (a hang turned into a failure).
bool until(const std::function<bool()> &ready) {
    const QDeadlineTimer safety(60000);
    while (!ready() && !safety.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(safety.remainingTime()));
    return ready();
}

// What whenRead() answered, once it has.
struct Answer {
    std::optional<QStringList> unread;
    CalStore::Unread callback() {
        return [this](const QStringList &ids) { unread = ids; };
    }
    bool came() const { return unread.has_value(); }
};

// Monday 14 December 2026, 10:00 in Berlin. The store first expands the weeks
// around a present 200 days before (a store running since then): the day is
// far outside them. Its brief's context is written by the real bridge over a
// vdir folder holding a daily stand-up.
struct FarDay : BriefDay {
    VdirFixture fx;
    QString work = fx.collection("work", "Work");
    std::unique_ptr<VdirCalStore> store;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    FakeClipboard clipboard;
    MemoryDefaults prefs;
    std::unique_ptr<Ding> bridge;

    FarDay() {
        testApp();
        fx.item(work, "standup.ics", daily("Standup", clock.now().addDays(-7).addSecs(-3600)));
        const QDateTime started = clock.now().addDays(-200);
        store = std::make_unique<VdirCalStore>(
            VdirConfig{{VdirRoot{fx.root(), true}}, {}, {}, [started] { return started; }});
        // Not a meeting calendar: the bridge lists no meetings of it, and what
        // the store expands is what each case asks.
        prefs.setObject("meetingCals", QJsonObject{{work, false}});
        bridge = std::make_unique<Ding>(*store, prefs, clock, scheduler, notifier);
        bool granted = false;
        bridge->requestCalendar([&] { granted = true; });
        EXPECT_TRUE(until([&] { return granted; }));
    }
    QDateTime midnight() const { return clock.now().addSecs(-10 * 3600); }
    // The weeks expanded around [from, to), as a query of a screen leaves them.
    void expanded(const QDateTime &from, const QDateTime &to) { eventsRead(*store, from, to, {work}); }
    // A sync tool moves the stand-up an hour later.
    void rewrite() { fx.item(work, "standup.ics", daily("Standup (moved)", clock.now().addDays(-7))); }
};

TEST(OneShotReads, TheBriefsContextIsWrittenOnceTheRepeatingMeetingsOfItsDaysAreRead) {
    enum class Before { nothing, rewritten, tomorrowPastTheWeeks };
    struct Case {
        const char *what;
        Before before;
        const char *title;
    };
    for (const Case &c : {Case{"a day outside the expanded weeks", Before::nothing, "Standup"},
                          Case{"a meeting rewritten a moment before", Before::rewritten, "Standup (moved)"},
                          Case{"tomorrow runs past the expanded weeks", Before::tomorrowPastTheWeeks, "Standup"}}) {
        FarDay day;
        const QDateTime tomorrow = day.midnight().addDays(1);
        if (c.before == Before::rewritten) {
            day.expanded(day.midnight(), tomorrow.addDays(1));
            day.rewrite();
        }
        if (c.before == Before::tomorrowPastTheWeeks) {
            // Expanded up to 08:00 tomorrow, before its stand-up.
            const QDateTime from = tomorrow.addSecs(7 * 3600).addDays(-7);
            day.expanded(from, from.addSecs(3600));
            ASSERT_EQ(day.store->events(tomorrow, tomorrow.addDays(1), {day.work}).size(), 0);
        }
        AiBriefWriter writer(*day.brain, *day.bridge, BriefWriterServices{day.clock, day.scheduler, day.clipboard});
        writer.writeContext();
        EXPECT_FALSE(day.has("context.json")) << c.what << ": asked of the reader, not waited for";
        ASSERT_TRUE(until([&] { return day.has("context.json"); })) << c.what;
        const QJsonObject context = QJsonDocument::fromJson(day.read("context.json")).object();
        EXPECT_EQ(titles(context.value("eventsToday").toArray()), QStringList{c.title}) << c.what;
        EXPECT_EQ(titles(context.value("eventsTomorrow").toArray()), QStringList{c.title}) << c.what;
    }
}

// The screens ask again at their next refresh: they are answered with what
// is expanded, and wait for nothing.
TEST(OneShotReads, TheScreensAreAnsweredWithWhatIsExpanded) {
    FarDay day;
    bool expandingAfterTheAsk = false;
    auto today = [&] {
        std::optional<DayList> listed;
        day.bridge->listDay(0, [&](const DayList &l) { listed = l; });
        // What the ask set the store to do, before the event loop lets the
        // expansion end.
        expandingAfterTheAsk = day.store->expanding();
        while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return listed->events.size();
    };
    EXPECT_EQ(today(), 0);
    EXPECT_TRUE(expandingAfterTheAsk);
    ASSERT_TRUE(readsDone(*day.store));
    EXPECT_EQ(today(), 1);
    EXPECT_FALSE(expandingAfterTheAsk);
}

// Read and expanded already: answered inside the call. Else later, from the
// event loop: a read taken in a slice at a time (many files changed at once)
// is answered once its last slice is in.
TEST(OneShotReads, AnAskerIsAnsweredAtOnceOrOnceTheReadIsTakenInWhole) {
    testApp();
    VdirFixture fx;
    const QString work = fx.collection("work", "Work");
    const QDateTime nine = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    constexpr int kFiles = 600;  // taken in a slice at a time
    auto writeAll = [&](const char *prefix) {
        for (int i = 0; i < kFiles; ++i)
            fx.item(work, QString("e%1.ics").arg(i, 3, 10, QChar('0')), single(prefix + QByteArray::number(i), nine));
    };
    auto rewritten = [](const QList<CalEvent> &events) {
        return std::count_if(events.begin(), events.end(), [](const CalEvent &e) { return e.title.startsWith('f'); });
    };
    writeAll("e");
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [nine] { return nine; }});
    const QDateTime from = nine.addSecs(-60), to = nine.addSecs(60);
    ASSERT_EQ(eventsRead(store, from, to, {work}).size(), kFiles);
    Answer now;
    store.whenRead(from, to, {work}, 60000, now.callback());
    EXPECT_EQ(now.unread, QStringList());

    writeAll("f");
    qsizetype taken = 0;
    while ((taken = rewritten(store.events(from, to, {work}))) == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_LT(taken, kFiles);
    Answer later;
    store.whenRead(from, to, {work}, 60000, later.callback());
    EXPECT_FALSE(later.came()) << "the rest of the read is not taken in at once";
    ASSERT_TRUE(until([&] { return later.came(); }));
    EXPECT_EQ(*later.unread, QStringList());
    EXPECT_EQ(rewritten(store.events(from, to, {work})), kFiles);
}

// The reader takes turns between folders: the stand-up of a small folder is
// read while a crowded one is still being read. Past an asker's wait, the
// crowded folder is named; those who wait longer get it whole.
TEST(OneShotReads, ACrowdedFolderDelaysNoOtherAndPastTheWaitItIsNamed) {
    testApp();
    VdirFixture fx;
    const QString busy = fx.collection("busy", "Busy"), work = fx.collection("work", "Work");
    const QDateTime day = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    constexpr int kBusy = 3000;  // many turns of the reader
    for (int i = 0; i < kBusy; ++i)
        fx.item(busy, QString("b%1.ics").arg(i, 4, 10, QChar('0')),
                single("b" + QByteArray::number(i), day.addSecs(i)));
    fx.item(work, "standup.ics", daily("Standup", day.addDays(-7).addSecs(9 * 3600)));
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [day] { return day.addSecs(8 * 3600); }});
    const QDateTime from = day, to = day.addDays(2);
    Answer all, small, impatient;
    bool busyStillRead = false;
    store.whenRead(from, to, {busy, work}, 600000, all.callback());
    store.whenRead(from, to, {work}, 600000, [&](const QStringList &unread) {
        small.unread = unread;
        busyStillRead = store.reading();
        store.whenRead(from, to, {busy, work}, 0, impatient.callback());
    });
    ASSERT_TRUE(until([&] { return small.came() && impatient.came(); }));
    EXPECT_EQ(*small.unread, QStringList());
    EXPECT_TRUE(busyStillRead) << "the crowded folder was read first, whole";
    EXPECT_EQ(*impatient.unread, QStringList{busy});
    EXPECT_FALSE(all.came());

    ASSERT_TRUE(until([&] { return all.came(); }));
    EXPECT_EQ(*all.unread, QStringList());
    EXPECT_EQ(store.events(from, to, {busy, work}).size(), kBusy + 2);
}

// The reader takes turns at expanding too: a folder's expansion of many
// repeating events (here for days far from those expanded) lets another
// folder's be made between two of its turns.
TEST(OneShotReads, ALargeExpansionDelaysNoOtherFolder) {
    testApp();
    VdirFixture fx;
    const QString busy = fx.collection("busy", "Busy"), work = fx.collection("work", "Work");
    const QDateTime day = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    constexpr int kBusy = 2000;  // many turns of the reader, its items copied for it in one go
    for (int i = 0; i < kBusy; ++i)
        fx.item(busy, QString("d%1.ics").arg(i, 4, 10, QChar('0')),
                "BEGIN:VEVENT\nUID:d" + QByteArray::number(i) + "\nSUMMARY:d\nDTSTART:" +
                    icsTime(day.addDays(-7).addSecs(i)) + "\nDURATION:PT1M\nRRULE:FREQ=DAILY\nEND:VEVENT\n");
    fx.item(work, "standup.ics", daily("Standup", day.addDays(-7).addSecs(9 * 3600)));
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [day] { return day; }});
    eventsRead(store, day, day.addDays(1), {busy, work});
    QStringList expanded;
    QObject::connect(&store.reads(), &VdirReads::finished, [&](const QString &dir) { expanded << dir; });
    const QDateTime far = day.addDays(200);
    Answer both;
    store.whenRead(far, far.addDays(2), {busy, work}, 600000, both.callback());
    ASSERT_TRUE(until([&] { return both.came(); }));
    EXPECT_EQ(expanded, QStringList({work, busy})) << "the small folder's expansion made between two turns";
    EXPECT_EQ(store.events(far, far.addDays(1), {busy, work}).size(), kBusy + 1);
}

}  // namespace
