// Large calendar folders: more than a few files are read on the store's reader
// thread and taken in from the event loop; what passes the folder's limits is
// left unread and said once.
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

const QDateTime kFrom = utc("2026-03-02T00:00:00Z"), kTo = utc("2026-03-03T00:00:00Z");

QByteArray event(int i) {
    return "BEGIN:VEVENT\nUID:e" + QByteArray::number(i) + "\nSUMMARY:E" + QByteArray::number(i) +
           "\nDTSTART:20260302T1" + QByteArray::number(i % 10) + "0000Z\nDURATION:PT30M\nEND:VEVENT\n";
}

QStringList titles(const QList<CalEvent> &events) {
    QStringList out;
    for (const CalEvent &e : events) out << e.title;
    out.sort();
    return out;
}

class LargeFolders : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
    VdirConfig config() const { return VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent}; }
    QString folder(int items) const {
        const QString dir = fx.collection("work", "Work");
        for (int i = 0; i < items; ++i) fx.item(dir, QString("e%1.ics").arg(i), event(i));
        return dir;
    }
};

TEST_F(LargeFolders, MoreThanAFewFilesAreReadOffThisThread) {
    VdirScan::Limits limits;
    limits.inlineFiles = 3;
    struct Case {
        int items;
        bool inPlace;
    };
    for (const Case c : {Case{3, true}, Case{4, false}}) {
        QDir(fx.root() + "/work").removeRecursively();
        const QString work = folder(c.items);
        VdirCalStore store(config(), limits);
        const QList<CalEvent> first = store.events(kFrom, kTo, {work});
        EXPECT_EQ(store.reading(), !c.inPlace) << c.items;
        EXPECT_EQ(first.size(), c.inPlace ? c.items : 0) << c.items;
        // What is asked for meanwhile: the calendar's settings, one item by its identifier.
        EXPECT_EQ(store.calendar(work)->title, "Work") << c.items;
        const auto one = store.event(work + "/e2.ics");
        ASSERT_TRUE(one) << c.items;
        EXPECT_EQ(one->title, "E2");
        ASSERT_TRUE(readsDone(store));
        EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), c.items) << c.items;
        // Nothing changed: nothing is read again.
        const quint64 reads = store.filesRead();
        EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), c.items);
        EXPECT_FALSE(store.reading());
        EXPECT_EQ(store.filesRead(), reads) << c.items;
    }
}

// Files whose time zones or counted rules cost libical more than their size
// tells are read off this thread too, even when they are few and small.
TEST_F(LargeFolders, FilesHeavierThanTheirSizeAreReadOffThisThread) {
    const VdirScan::Limits limits;
    // Each file's own zone changes its offset kMaxOnsets times: what a file may cost.
    QByteArray zone = "BEGIN:VTIMEZONE\nTZID:Dense\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                      "TZOFFSETFROM:+0100\nTZOFFSETTO:+0100\n";
    for (int i = 1; i < IcsZones::kMaxOnsets; ++i)
        zone += "RDATE:" + QDate(1980, 1, 1).addDays(i).toString("yyyyMMdd").toLatin1() + "T000000\n";
    zone += "END:STANDARD\nEND:VTIMEZONE\n";
    const int inPlace = int(limits.inlineWork / IcsZones::kMaxOnsets) + 1;  // the last one crosses the budget
    for (const int files : {inPlace, inPlace + 1}) {
        QDir(fx.root() + "/work").removeRecursively();
        const QString work = fx.collection("work", "Work");
        for (int i = 0; i < files; ++i)
            fx.item(work, QString("z%1.ics").arg(i),
                    zone + QByteArray(event(i)).replace("DTSTART:", "DTSTART;TZID=Dense:").replace("0000Z", "0000"));
        VdirCalStore store(config(), limits);
        EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), files == inPlace ? files : 0) << files;
        EXPECT_EQ(store.reading(), files > inPlace) << files;
        ASSERT_TRUE(readsDone(store));
        EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), files) << files;
    }
}

// What the program does first with its access sees every item.
TEST_F(LargeFolders, AccessIsGrantedOnceTheFoldersAreRead) {
    VdirScan::Limits limits;
    limits.inlineFiles = 1;
    const QString work = folder(200);
    VdirCalStore store(config(), limits);
    std::optional<bool> granted;
    qsizetype seen = -1;
    store.requestAccess(CalEntity::Events, [&](bool g) {
        granted = g;
        seen = store.events(kFrom, kTo, {work}).size();
    });
    QElapsedTimer waited;
    waited.start();
    while (!granted && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(granted);
    EXPECT_TRUE(*granted);
    EXPECT_EQ(seen, 200);
}

TEST_F(LargeFolders, WhatTheStoreChangesWhileItsReaderReadsStays) {
    VdirScan::Limits limits;
    limits.inlineFiles = 1;
    const QString work = folder(40);
    VdirCalStore store(config(), limits);
    store.events(kFrom, kTo, {work});
    ASSERT_TRUE(store.reading());
    CalEvent added;
    added.calendarId = work;
    added.title = "Added";
    added.start = utc("2026-03-02T08:00:00Z");
    added.end = added.start.addSecs(600);
    ASSERT_TRUE(store.saveEvent(added, nullptr));
    ASSERT_TRUE(store.removeEvent(work + "/e7.ics", nullptr));
    auto changed = store.event(work + "/e8.ics");
    ASSERT_TRUE(changed);
    changed->title = "Changed";
    ASSERT_TRUE(store.saveEvent(*changed, nullptr));
    ASSERT_TRUE(readsDone(store));
    const QStringList seen = titles(store.events(kFrom, kTo, {work}));
    EXPECT_EQ(seen.size(), 40);
    EXPECT_TRUE(seen.contains("Added"));
    EXPECT_TRUE(seen.contains("Changed"));
    EXPECT_FALSE(seen.contains("E7"));
    EXPECT_FALSE(seen.contains("E8"));
}

TEST_F(LargeFolders, ManyChangesAreTakenInAfterwardsAndTheStoresOwnStay) {
    VdirScan::Limits limits;
    limits.inlineFiles = 1;
    const QString work = folder(300);  // more changes than one turn of the event loop takes in
    VdirCalStore store(config(), limits);
    store.events(kFrom, kTo, {work});
    ASSERT_TRUE(readsDone(store));
    // A sync tool rewrites every file and removes one; the store changes one meanwhile.
    for (int i = 0; i < 300; ++i)
        fx.item(work, QString("e%1.ics").arg(i), QByteArray(event(i)).replace("SUMMARY:E", "SUMMARY:N"));
    QFile::remove(work + "/e5.ics");
    EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), 300);  // as it was, until the reader is done
    ASSERT_TRUE(store.reading());
    auto mine = store.event(work + "/e7.ics");
    ASSERT_TRUE(mine);
    mine->title = "Mine";
    ASSERT_TRUE(store.saveEvent(*mine, nullptr));
    ASSERT_TRUE(readsDone(store));
    QStringList expected;
    for (int i = 0; i < 300; ++i)
        if (i != 5) expected << (i == 7 ? QString("Mine") : QString("N%1").arg(i));
    expected.sort();
    EXPECT_EQ(titles(store.events(kFrom, kTo, {work})), expected);
}

// Past the folder's limit (here 3 items), what is held is what matters for
// the present: events that ended long ago (years of history) take no place,
// and of the others those that start first are held, whatever their files are
// called. What is left unread is said, and counted by each query over its
// days; a meeting that comes in for today is held in place of the one that
// starts last, and what goes makes room for what was left unread.
TEST_F(LargeFolders, AFolderPastItsLimitHoldsWhatMattersForThePresent) {
    VdirScan::Limits limits;
    limits.items = 3;
    const QDateTime now = utc("2026-03-02T08:00:00Z");
    auto at = [](const char *uid, const QDateTime &start) {
        return "BEGIN:VEVENT\nUID:" + QByteArray(uid) + "\nSUMMARY:" + QByteArray(uid) + "\nDTSTART:" + icsTime(start) +
               "\nDURATION:PT30M\nEND:VEVENT\n";
    };
    struct Case {
        const char *what;
        int inlineFiles;
    };
    for (const Case c : {Case{"read in place", 64}, Case{"read on the reader", 1}}) {
        SCOPED_TRACE(c.what);
        limits.inlineFiles = c.inlineFiles;
        QDir(fx.root() + "/work").removeRecursively();
        const QString work = fx.collection("work", "Work");
        for (int i = 0; i < 5; ++i) fx.item(work, QString("a-old%1.ics").arg(i), at("Old", now.addDays(-400 - i)));
        fx.item(work, "b-next-week.ics", at("Next week", now.addDays(7)));
        fx.item(work, "c-tomorrow.ics", at("Tomorrow", now.addDays(1)));
        fx.item(work, "z-nine.ics", at("Nine", now.addSecs(3600)));
        fx.item(work, "z-ten.ics", at("Ten", now.addSecs(7200)));
        testing::internal::CaptureStderr();
        VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [now] { return now; }}, limits);
        auto day = [&](int offset) {
            const QDateTime start = utc("2026-03-02T00:00:00Z").addDays(offset);
            const Listed l = listedRead(store, start, start.addDays(1), {work});
            QStringList titles = l.titles();
            titles.sort();
            const auto lost = l.leftOut.find(work);
            return std::pair{titles, lost == l.leftOut.end() ? 0 : lost->second.unread};
        };
        using Day = std::pair<QStringList, int>;
        EXPECT_EQ(day(0), Day({"Nine", "Ten"}, 0));
        EXPECT_EQ(day(1), Day({"Tomorrow"}, 0));
        EXPECT_EQ(day(7), Day({}, 1));

        // Another meeting today: the one of tomorrow is left unread now.
        fx.item(work, "y-eleven.ics", at("Eleven", now.addSecs(3 * 3600)));
        EXPECT_EQ(day(0), Day({"Eleven", "Nine", "Ten"}, 0));
        EXPECT_EQ(day(1), Day({}, 1));
        // Two go: tomorrow's and next week's are read again.
        ASSERT_TRUE(QFile::remove(work + "/z-nine.ics"));
        ASSERT_TRUE(QFile::remove(work + "/z-ten.ics"));
        EXPECT_EQ(day(0), Day({"Eleven"}, 0));
        EXPECT_EQ(day(1), Day({"Tomorrow"}, 0));
        EXPECT_EQ(day(7), Day({"Next week"}, 0));
        // One of history asked for by its identifier is read and held.
        const auto old = store.event(work + "/a-old0.ics");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->title, "Old");
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QString over = "wrenfield: calendar folder " + work +
                             " holds more than 3 items of the present and to come; the %1 that start last are left "
                             "unread\n";
        EXPECT_EQ(said, over.arg(1) + over.arg(2) + "wrenfield: calendar folder " + work +
                            " holds no more than 3 items of the present and to come now; none is left unread\n");
    }
}

// Past the files a folder may have, the rest are not read at all: counted
// by every query of the folder, said once.
TEST_F(LargeFolders, FilesPastTheFolderLimitOfFilesAreCountedAndSaid) {
    VdirScan::Limits limits;
    limits.files = 3;
    limits.inlineFiles = 1;
    const QString work = folder(5);
    testing::internal::CaptureStderr();
    VdirCalStore store(config(), limits);
    const Listed listed = listedRead(store, kFrom, kTo, {work});
    EXPECT_EQ(listed.events.size(), 3);
    ASSERT_EQ(listed.leftOut.count(work), 1u);
    EXPECT_EQ(listed.leftOut.at(work).unlooked, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wrenfield: calendar folder " + work.toStdString() + " holds more than 3 files; 2 of them are not read\n");
}

TEST_F(LargeFolders, AFilePastTheByteLimitIsLeftUnreadAndSaidOnce) {
    const QString work = fx.collection("work", "Work");
    VdirScan::Limits limits;
    limits.itemBytes = 2048;
    // Two files of exactly the limit and one byte more, padded in their notes.
    auto sized = [&](const QString &name, int i, qsizetype bytes) {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + event(i).replace("\n", "\r\n") + "END:VCALENDAR\r\n";
        const QByteArray notes = "DESCRIPTION:" + QByteArray(bytes - text.size() - 14, 'x') + "\r\n";
        text.insert(text.indexOf("END:VEVENT"), notes);
        EXPECT_EQ(text.size(), bytes);
        VdirFixture::write(work + "/" + name, text);
        return work + "/" + name;
    };
    sized("at.ics", 1, 2048);
    const QString over = sized("over.ics", 2, 2049);
    testing::internal::CaptureStderr();
    VdirCalStore store(config(), limits);
    EXPECT_EQ(titles(store.events(kFrom, kTo, {work})), QStringList({"E1"}));
    const quint64 reads = store.filesRead();
    fx.item(work, "b.ics", event(3));  // a change in the folder: the large one is not looked at again
    EXPECT_EQ(titles(store.events(kFrom, kTo, {work})), QStringList({"E1", "E3"}));
    EXPECT_EQ(store.filesRead(), reads + 1);
    store.reset();  // read afresh: not said again
    EXPECT_EQ(titles(store.events(kFrom, kTo, {work})), QStringList({"E1", "E3"}));
    // One that grows past the limit is left unread: what it held before goes.
    const QString grown = sized("at.ics", 1, 2049);
    EXPECT_EQ(titles(store.events(kFrom, kTo, {work})), QStringList({"E3"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wrenfield: calendar item left unread: " + over.toStdString() + " is larger than 2 KiB\n" +
                  "wrenfield: calendar item left unread: " + grown.toStdString() + " is larger than 2 KiB\n");
}

// Once a read of many files is taken in, what the store let go of is given
// back to the system (on its reader, after the freeing) when the store has
// been quiet for a while: a release holds the heap's locks, and the UI
// thread's allocations would wait for it. A smaller read leaves the heap as
// it is.
TEST_F(LargeFolders, ALargeReadGivesItsFreedMemoryBackOnceTheStoreIsQuiet) {
    struct Case {
        int items;
        int quietMs;
        int releases;  // while the store is there
    };
    for (const Case c : {Case{2047, 0, 0}, Case{2048, 0, 1}, Case{2048, 3600 * 1000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.items << " files, quiet " << c.quietMs << " ms");
        QDir(fx.root() + "/work").removeRecursively();
        const QString work = folder(c.items);
        std::atomic<int> released = 0;
        VdirConfig withTrim = config();
        withTrim.releaseMemory = [&released] { ++released; };
        withTrim.quietBeforeReleaseMs = c.quietMs;
        {
            VdirCalStore store(withTrim);
            store.events(kFrom, kTo, {work});
            ASSERT_TRUE(readsDone(store));
            EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), c.items);
            // A quiet spell of no time ends in the next turns of the event
            // loop; the release comes after the reader's freeing.
            for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
            QElapsedTimer waited;
            waited.start();
            while (released.load() < c.releases && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(released.load(), c.releases);
        }  // its reader done
        EXPECT_EQ(released.load(), c.releases);
    }
}

TEST_F(LargeFolders, AStoreMayGoWhileItsReaderReads) {
    VdirScan::Limits limits;
    limits.inlineFiles = 1;
    const QString work = folder(200);
    for (int round = 0; round < 3; ++round) {
        VdirCalStore store(config(), limits);
        store.events(kFrom, kTo, {work});
        EXPECT_TRUE(store.reading());
        if (round == 1) {
            store.reset();  // what the reader read for the store as it was is dropped
            EXPECT_FALSE(store.reading());
            store.events(kFrom, kTo, {work});
            ASSERT_TRUE(readsDone(store));
            EXPECT_EQ(store.events(kFrom, kTo, {work}).size(), 200);
        }
    }
}

// A store that goes (a quit, a change of calendar folders) doesn't wait for the
// days' lists queued off its thread: a listing queued behind the one under way
// is dropped unrun, and no answer comes from either. A reset lets both answer.
TEST_F(LargeFolders, AStoreThatGoesDropsTheListingsQueuedBehindTheOneUnderWay) {
    const QString work = folder(3);
    for (const bool goes : {true, false}) {
        SCOPED_TRACE(goes ? "the store goes" : "the store is reset");
        auto store = std::make_unique<VdirCalStore>(config());
        QSemaphore started, release;  // each let go from one thread, waited for (a minute at the most) on another
        bool firstDone = false, secondDone = false;
        std::atomic<bool> secondUsed = false;
        store->eventsOffThread(
            kFrom, kTo, {work},
            [&](QList<CalEvent> events, CalStore::LeftOut) {
                EXPECT_EQ(events.size(), 3);
                started.release();
                release.tryAcquire(1, 60000);
            },
            [&] { firstDone = true; });
        ASSERT_TRUE(started.tryAcquire(1, 60000));
        // The second listing, once dropped, lets the first go on.
        std::shared_ptr<void> dropped(nullptr, [&](void *) { release.release(); });  // its deleter runs when the last copy goes
        store->eventsOffThread(
            kFrom, kTo, {work},
            [&, dropped = std::move(dropped)](QList<CalEvent>, CalStore::LeftOut) { secondUsed = true; },
            [&] { secondDone = true; });
        if (goes) {
            store = nullptr;
            for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
            EXPECT_FALSE(secondUsed.load());
            EXPECT_FALSE(firstDone);
            EXPECT_FALSE(secondDone);
        } else {
            store->reset();
            release.release();
            while (!secondDone) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            EXPECT_TRUE(secondUsed.load());
            EXPECT_TRUE(firstDone);
        }
    }
}

}  // namespace
