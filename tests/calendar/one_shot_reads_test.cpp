// A reader that asks the calendar once (the brief's context) gets the whole
// answer: what the store's reader thread still reads or expands for it is
// waited for, not left out.
#include "brief/brief_day.h"
#include "brief/context_writer.h"
#include "calendar/ding.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray icsTime(const QDateTime &t) { return t.toUTC().toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(); }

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

// A day 200 days ahead of the real one, far outside the weeks the store
// expands around the present when it is first read; its brief's context is
// written by the real bridge over a vdir folder holding a daily stand-up.
struct FarDay : BriefDay {
    static QDateTime tenOClock() {
        const QDate d = QDate::currentDate().addDays(200);
        return berlinAt(d.year(), d.month(), d.day(), 10);
    }
    VdirFixture fx;
    QString work = fx.collection("work", "Work");
    std::unique_ptr<VdirCalStore> store;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    std::unique_ptr<Ding> bridge;

    FarDay() : BriefDay(tenOClock()) {
        testApp();
        fx.item(work, "standup.ics", daily("Standup", clock.now().addDays(-7).addSecs(-3600)));
        VdirConfig config{{VdirRoot{fx.root(), true}}, {}, {}};
        config.wholeWaitMs = 60000;  // the reader's time on a loaded machine is no part of what is checked
        store = std::make_unique<VdirCalStore>(config);
        bridge = std::make_unique<Ding>(*store, prefs, clock, scheduler, notifier);
        bool granted = false;
        bridge->requestCalendar([&] { granted = true; });
        while (!granted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QDateTime midnight() const { return clock.now().addSecs(-10 * 3600); }
    // The weeks expanded around [from, to), as a query of a screen leaves them.
    void expanded(const QDateTime &from, const QDateTime &to) { eventsRead(*store, from, to, {work}); }
    // A sync tool moves the stand-up an hour later.
    void rewrite() { fx.item(work, "standup.ics", daily("Standup (moved)", clock.now().addDays(-7))); }
    // "context.json" as written now, without a turn of the event loop before.
    QJsonObject written() {
        ContextWriter w(
            *brain, *bridge, [] { return QString(); }, QLocale::c());
        w.write(clock.now());
        return QJsonDocument::fromJson(read("context.json")).object();
    }
};

TEST(OneShotReads, TheBriefsContextHoldsTheRepeatingMeetingsOfItsDays) {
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
        const QJsonObject context = day.written();
        EXPECT_EQ(titles(context.value("eventsToday").toArray()), QStringList{c.title}) << c.what;
        EXPECT_EQ(titles(context.value("eventsTomorrow").toArray()), QStringList{c.title}) << c.what;
    }
}

// A one-shot query of the store itself reads the folder's changes first.
TEST(OneShotReads, TheStoresOwnOneShotQueryReadsAChangeMadeAMomentAgo) {
    FarDay day;
    const QDateTime from = day.midnight(), to = from.addDays(1);
    day.expanded(from, to);
    day.rewrite();
    const QList<CalEvent> whole = day.store->wholeEvents(from, to, {day.work});
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first().title, "Standup (moved)");
}

// The screens ask again at their next refresh: they are answered at once
// with what is expanded, and wait for nothing.
TEST(OneShotReads, TheScreensAreAnsweredWithWhatIsExpanded) {
    FarDay day;
    EXPECT_EQ(day.bridge->eventsToday(0).size(), 0);
    EXPECT_TRUE(day.store->expanding());
    ASSERT_TRUE(readsDone(*day.store));
    EXPECT_EQ(day.bridge->eventsToday(0).size(), 1);
}

// A one-shot query that takes in the folder read an access answer waits for
// leaves that answer to the event loop: it is never run inside the query.
TEST(OneShotReads, AnAccessAnswerIsNotRunInsideAOneShotQuery) {
    testApp();
    VdirFixture fx;
    const QString work = fx.collection("work", "Work");
    const QDateTime nine = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 100; ++i)  // more than a folder read in place
        fx.item(work, QString("e%1.ics").arg(i, 3, 10, QChar('0')), single("e" + QByteArray::number(i), nine));
    VdirConfig config{{VdirRoot{fx.root(), false}}, {}, {}};
    config.wholeWaitMs = 60000;
    VdirCalStore store(config);
    bool answered = false, answeredInside = false, inside = false;
    store.requestAccess(CalEntity::Events, [&](bool) {
        answered = true;
        answeredInside = inside;
    });
    QList<CalEvent> whole;
    // Queued behind the access question, before anything the reader hands in.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            EXPECT_TRUE(store.reading());
            inside = true;
            whole = store.wholeEvents(nine.addSecs(-60), nine.addSecs(60), {work});
            inside = false;
        },
        Qt::QueuedConnection);
    while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_FALSE(answeredInside);
    EXPECT_EQ(whole.size(), 100);

    // With nothing to read, the next access is answered at the next turn of the event loop.
    bool again = false;
    store.requestAccess(CalEntity::Events, [&](bool) { again = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(again);
}

// A read taken in a slice at a time (many files changed at once) is taken in
// whole by a one-shot query that comes between two slices.
TEST(OneShotReads, AReadHalfTakenInIsTakenInWholeByAOneShotQuery) {
    testApp();
    VdirFixture fx;
    const QString work = fx.collection("work", "Work");
    const QDateTime nine = QDateTime::currentDateTimeUtc();
    constexpr int kFiles = 600;  // taken in 256 at a time
    auto writeAll = [&](const char *prefix) {
        for (int i = 0; i < kFiles; ++i)
            fx.item(work, QString("e%1.ics").arg(i, 3, 10, QChar('0')), single(prefix + QByteArray::number(i), nine));
    };
    auto rewritten = [](const QList<CalEvent> &events) {
        return std::count_if(events.begin(), events.end(), [](const CalEvent &e) { return e.title.startsWith('f'); });
    };
    writeAll("e");
    VdirConfig config{{VdirRoot{fx.root(), false}}, {}, {}};
    config.wholeWaitMs = 60000;
    VdirCalStore store(config);
    const QDateTime from = nine.addSecs(-60), to = nine.addSecs(60);
    ASSERT_EQ(eventsRead(store, from, to, {work}).size(), kFiles);
    writeAll("f");
    qsizetype taken = 0;
    while ((taken = rewritten(store.events(from, to, {work}))) == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_LT(taken, kFiles);
    EXPECT_EQ(rewritten(store.wholeEvents(from, to, {work})), kFiles);
}

}  // namespace
