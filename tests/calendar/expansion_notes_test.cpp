// What the bounds of an expansion leave out: a few files cut short are each
// named, more are one line for their folder; the files the collection's bound
// leaves out are counted as they are now, and come back once there is room.
#include "platform/calstore/ics_codec.h"
#include "platform/stores/vdir_index.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// An event every minute from 2026-03-02 00:00 UTC (or `day` days later):
// 2,000 occurrences (what one event may have) in any window around that day.
QByteArray minutely(const QByteArray &uid, int day = 0) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART:" +
           QDate(2026, 3, 2).addDays(day).toString("yyyyMMdd").toLatin1() +
           "T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n";
}

QString fileName(int i) { return QStringLiteral("m%1.ics").arg(i, 2, 10, QLatin1Char('0')); }

VdirScan::Item item(int i, int day = 0) {
    QByteArray text = "BEGIN:VCALENDAR\n" + minutely("m" + QByteArray::number(i), day) + "END:VCALENDAR\n";
    return VdirScan::Item{{}, Ics::parse(text.replace("\n", "\r\n"), {})};
}

// Three files of a folder cut short are three lines; a fourth makes them one
// line for the folder, at once or when it comes later; past that the folder is
// quiet. Each is said once: not again for another window, nor after a reset.
TEST(CutShortNotes, AFewFilesAreNamedMoreAreOneLineForTheirFolder) {
    testApp();
    const QString named =
        " has more occurrences than its share of an expansion takes; only its first occurrences "
        "are read";
    auto folded = [](const QString &dir, int files) {
        return "wrenfield: calendar folder " + dir + " has " + QString::number(files) +
               " files whose events have more occurrences than their share of an expansion takes (m00.ics, "
               "m01.ics, m02.ics and " +
               QString::number(files - 3) + " more); only their first occurrences are read";
    };
    struct Case {
        int files;
        bool oneLine;  // at once
    };
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        const VdirFixture fx;
        const QString dir = fx.collection("ticks");
        for (int i = 0; i < c.files; ++i) fx.item(dir, fileName(i), minutely("m" + QByteArray::number(i)));
        const QDateTime from = utc("2026-03-02T09:00:00Z"), later = utc("2026-04-20T09:00:00Z");
        testing::internal::CaptureStderr();
        VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
        eventsRead(store, from, from.addSecs(600), {dir});
        eventsRead(store, later, later.addSecs(600), {dir});
        fx.item(dir, fileName(9), minutely("m9"));  // one more, cut short on its own
        eventsRead(store, later, later.addSecs(600), {dir});
        store.reset();
        eventsRead(store, from, from.addSecs(600), {dir});
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());

        QStringList expected;
        if (c.oneLine) {
            expected << folded(dir, c.files);
        } else {
            for (int i = 0; i < c.files; ++i)
                expected << "wrenfield: calendar event in " + dir + '/' + fileName(i) + named;
            expected << folded(dir, c.files + 1);
        }
        EXPECT_EQ(said.split('\n', Qt::SkipEmptyParts), expected) << c.files;
    }
}

// The folder's line counts and names the files cut short in the weeks it is
// said for: not those said by name for other weeks, whole in these.
TEST(CutShortNotes, TheFolderLineCountsTheFilesCutShortInItsWeeks) {
    testApp();
    const VdirFixture fx;
    const QString dir = fx.collection("ticks");
    const QDateTime present = utc("2026-03-02T09:00:00Z"), later = present.addDays(100);
    // Every minute for four days around `around`: more than one event may have.
    auto fourDays = [](const QByteArray &uid, const QDateTime &around) {
        return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid +
               "\nDTSTART:" + around.addDays(-2).toString("yyyyMMddTHHmmssZ").toLatin1() +
               "\nDURATION:PT1M\nRRULE:FREQ=MINUTELY;UNTIL=" +
               around.addDays(2).toString("yyyyMMddTHHmmssZ").toLatin1() + "\nEND:VEVENT\n";
    };
    for (const char *name : {"a1", "a2"}) fx.item(dir, QString(name) + ".ics", fourDays(name, present));
    for (const char *name : {"b1", "b2", "b3", "b4"}) fx.item(dir, QString(name) + ".ics", fourDays(name, later));
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [present] { return present; }});
    eventsRead(store, present, present.addSecs(600), {dir});
    eventsRead(store, later, later.addSecs(600), {dir});
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QString named =
        " has more occurrences than its share of an expansion takes; only its first occurrences "
        "are read";
    EXPECT_EQ(said.split('\n', Qt::SkipEmptyParts),
              QStringList({"wrenfield: calendar event in " + dir + "/a1.ics" + named,
                           "wrenfield: calendar event in " + dir + "/a2.ics" + named,
                           "wrenfield: calendar folder " + dir +
                               " has 4 files whose events have more occurrences than their share of an expansion "
                               "takes (b1.ics, b2.ics, b3.ics and 1 more); only their first occurrences are read"}));
}

// 26 files of 2,000 occurrences, one of them two days from the present: that
// one's are the farthest, left out by the collection's bound. Read again
// (twice), it is still one file left out. A removed file without occurrences
// in the window makes no room; one with them does, and the next cover of the
// same window takes the left-out file back in. A left-out file removed, here
// or while the reader expands, is left out no more.
TEST(BoundLeftOut, TheBoundCountsWhatItLeavesOutNowAndTakesItBackWhenThereIsRoom) {
    const qint64 from = utc("2026-03-02T00:00:00Z").toMSecsSinceEpoch(), to = from + 86400LL * 1000;
    VdirScan::Items items;
    for (int i = 0; i < 25; ++i) items.emplace(fileName(i), item(i));
    items.emplace(fileName(25), item(25, 2));
    QByteArray far = "BEGIN:VCALENDAR\n" + minutely("far").replace("20260302", "20270302") + "END:VCALENDAR\n";
    items.emplace("far.ics", VdirScan::Item{{}, Ics::parse(far.replace("\n", "\r\n"), {})});
    VdirIndex index;
    index.build(items);
    coverInTurns(index, items, "cal", from, to, from);
    auto held = [&] {
        QMap<QString, int> out;
        QList<CalEvent> all;
        index.query(items, "cal", from - 86400LL * 1000, from + 8 * 86400LL * 1000, {}, all);
        for (const CalEvent &e : std::as_const(all)) ++out[e.id];
        return out;
    };
    auto put = [&](const QString &file, std::optional<VdirScan::Item> now) {
        const std::optional<VdirScan::Item> before = items.count(file) ? std::optional(items.at(file)) : std::nullopt;
        if (now)
            items[file] = *now;
        else
            items.erase(file);
        index.update(file, before ? &*before : nullptr, now ? &items.at(file) : nullptr);
    };
    ASSERT_EQ(index.overTheBound(), 1);
    EXPECT_FALSE(held().contains("cal/m25.ics"));

    for (int edit = 1; edit <= 2; ++edit) {
        put(fileName(25), item(25, 2));
        coverInTurns(index, items, "cal", from, to, from);
        EXPECT_EQ(index.overTheBound(), 1) << edit;
    }

    put("far.ics", std::nullopt);
    EXPECT_TRUE(index.covers(from, to));  // nothing for the reader to do
    EXPECT_EQ(index.overTheBound(), 1);

    put(fileName(0), std::nullopt);
    EXPECT_FALSE(index.covers(from, to));  // the store asks its reader again
    coverInTurns(index, items, "cal", from, to, from);
    EXPECT_EQ(index.overTheBound(), 0);
    const QMap<QString, int> now = held();
    EXPECT_EQ(now.value("cal/m25.ics"), 2000);
    EXPECT_EQ(now.size(), 25);

    put(fileName(26), item(26, 5));
    coverInTurns(index, items, "cal", from, to, from);
    ASSERT_EQ(index.overTheBound(), 1);
    put(fileName(26), std::nullopt);
    EXPECT_EQ(index.overTheBound(), 0);
    EXPECT_TRUE(index.covers(from, to));

    put(fileName(27), item(27, 5));
    coverInTurns(index, items, "cal", from, to, from);
    ASSERT_EQ(index.overTheBound(), 1);
    put(fileName(1), item(1));  // expanded again by the reader, meanwhile:
    VdirIndex job = index.expansion();
    coverInTurns(job, items, "cal", from, to, from);
    put(fileName(27), std::nullopt);
    index.adopt(std::move(job));
    EXPECT_EQ(index.overTheBound(), 0);
}

// What the bound leaves out is said again whenever its count changes, and
// when it is none again: never seen going down without a word.
TEST(BoundLeftOut, TheCountIsSaidAgainWhenItChanges) {
    testApp();
    const VdirFixture fx;
    const QString dir = fx.collection("ticks");
    for (int i = 0; i < 26; ++i) fx.item(dir, fileName(i), minutely("m" + QByteArray::number(i), i < 25 ? 0 : 2));
    const QDateTime from = utc("2026-03-02T09:00:00Z"), to = from.addSecs(600);
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [from] { return from; }});
    eventsRead(store, from, to, {dir});
    for (int i = 26; i < 28; ++i) fx.item(dir, fileName(i), minutely("m" + QByteArray::number(i), 2));
    eventsRead(store, from, to, {dir});
    eventsRead(store, from, to, {dir});  // the same count: not said again
    // Two of the files left out go: what the bound leaves out shrinks though
    // nothing is expanded again.
    for (int i = 26; i < 28; ++i) ASSERT_TRUE(QFile::remove(dir + '/' + fileName(i)));
    eventsRead(store, from, to, {dir});
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::remove(dir + '/' + fileName(i)));
    eventsRead(store, from, to, {dir});
    for (int i = 0; i < 3; ++i) fx.item(dir, fileName(i), minutely("m" + QByteArray::number(i)));
    eventsRead(store, from, to, {dir});
    QStringList bound;
    for (const QString &line : QString::fromStdString(testing::internal::GetCapturedStderr()).split('\n'))
        if (line.contains(" repeats ")) bound << line;
    const QString over = "wrenfield: calendar folder " + dir +
                         " repeats more than 50000 times in the weeks around the days asked for; %1 of its repeating "
                         "events left out";
    EXPECT_EQ(bound, QStringList({over.arg(1), over.arg(3), over.arg(1),
                                  "wrenfield: calendar folder " + dir +
                                      " repeats no more than 50000 times in the weeks around the days asked for now; "
                                      "none of its repeating events left out",
                                  over.arg(1)}));
}

// The same through the store: the file removed on disk, the left-out one is
// shown without the window moving.
TEST(BoundLeftOut, AFileRemovedFromTheFolderMakesRoomForOneLeftOut) {
    testApp();
    const VdirFixture fx;
    const QString dir = fx.collection("ticks");
    for (int i = 0; i < 26; ++i) fx.item(dir, fileName(i), minutely("m" + QByteArray::number(i), i < 25 ? 0 : 2));
    const QDateTime from = utc("2026-03-04T00:00:00Z"), to = from.addSecs(600);
    auto shown = [&](VdirCalStore &store) {
        QSet<QString> ids;
        for (const CalEvent &e : eventsRead(store, from, to, {dir})) ids.insert(e.id);
        return ids;
    };
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
    ASSERT_FALSE(shown(store).contains(dir + "/m25.ics"));
    ASSERT_TRUE(QFile::remove(dir + '/' + fileName(0)));
    const QSet<QString> after = shown(store);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(after, QSet<QString>{dir + "/m25.ics"});
}

// Past the bound, the occurrences nearest the present are held, whatever
// their files are called: 120 events every hour and a daily stand-up named
// last keep today and tomorrow whole; a day as far off as the widened weeks
// reach says what it lacks, event by event; once files go, it lacks nothing.
TEST(BoundLeftOut, WhatIsNearestThePresentIsHeldAndAFarDaySaysWhatItLacks) {
    testApp();
    const VdirFixture fx;
    const QString dir = fx.collection("busy", "Busy");
    auto since = [](const QByteArray &uid, const QByteArray &rule) {
        return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART:20260201T090000Z\nDURATION:PT15M\nRRULE:" +
               rule + "\nEND:VEVENT\n";
    };
    for (int i = 0; i < 120; ++i) fx.item(dir, QString("h%1.ics").arg(i, 3, 10, QChar('0')), since("h", "FREQ=HOURLY"));
    fx.item(dir, "zz-standup.ics", since("Standup", "FREQ=DAILY"));
    const QDateTime now = utc("2026-03-02T08:00:00Z");
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [now] { return now; }});
    auto day = [&](int offset) {
        const QDateTime start = utc("2026-03-02T00:00:00Z").addDays(offset);
        return listedRead(store, start, start.addDays(1), {dir});
    };
    for (const int offset : {0, 1}) {
        const Listed listed = day(offset);
        EXPECT_TRUE(listed.titles().contains("Standup")) << offset;
        EXPECT_EQ(listed.events.size(), 120 * 24 + 1) << offset;
        EXPECT_TRUE(listed.leftOut.empty()) << offset;
    }
    // The weeks reach from nine days back: nine days on, the bound leaves out
    // what is farthest.
    const Listed far = day(9);
    ASSERT_EQ(far.leftOut.size(), 1u);
    EXPECT_EQ(far.leftOut.begin()->second.unexpanded, 121);
    EXPECT_FALSE(far.titles().contains("Standup"));

    for (int i = 0; i < 60; ++i) ASSERT_TRUE(QFile::remove(dir + QString("/h%1.ics").arg(i, 3, 10, QChar('0'))));
    const Listed after = day(9);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(after.leftOut.empty());
    EXPECT_EQ(after.events.size(), 60 * 24 + 1);
    EXPECT_TRUE(after.titles().contains("Standup"));
}

}  // namespace
