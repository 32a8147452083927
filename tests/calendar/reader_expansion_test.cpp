// Repeating events are expanded on the store's reader thread, never on the
// thread that asks: a query outside the weeks expanded is answered with what
// is expanded, and the reader's expansion is said when taken in. What a
// collection holds expanded is bounded, said once, and an expansion stops when
// the store goes.
#include "platform/calstore/ics_codec.h"
#include "platform/stores/vdir_index.h"
#include "platform/stores/vdir_scan.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <QSignalSpy>
#include <climits>
#include <gtest/gtest.h>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

QByteArray event(const QByteArray &uid, const QByteArray &start, const QByteArray &rule = {}) {
    return "BEGIN:VEVENT\nUID:" + uid + "\nSUMMARY:" + uid + "\nDTSTART:" + start + "\nDURATION:PT1M\n" +
           (rule.isEmpty() ? QByteArray() : "RRULE:" + rule + "\n") + "END:VEVENT\n";
}

QStringList titles(const QList<CalEvent> &events) {
    QStringList out;
    for (const CalEvent &e : events) out << e.title;
    return out;
}

class ReaderExpansion : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
};

// A week far from the one expanded, asked for on this thread, is answered
// without its repeating events until the reader has expanded them: then the
// store says so and the next ask holds them. The same for a changed file.
TEST_F(ReaderExpansion, AWeekOutsideTheExpandedOnesIsExpandedByTheReader) {
    const QString work = fx.collection("work", "Work");
    fx.item(work, "standup.ics", event("Standup", "20260105T090000Z", "FREQ=WEEKLY;BYDAY=MO"));
    fx.item(work, "review.ics", event("Review", "20260908T100000Z"));
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
    ASSERT_EQ(titles(eventsRead(store, utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {work})),
              QStringList{"Standup"});

    const QDateTime from = utc("2026-09-07T00:00:00Z"), to = utc("2026-09-14T00:00:00Z");
    QSignalSpy taken(&store.reads(), &VdirReads::finished);
    EXPECT_EQ(titles(store.events(from, to, {work})), QStringList{"Review"});
    EXPECT_TRUE(store.expanding());
    ASSERT_TRUE(readsDone(store));
    EXPECT_EQ(taken.count(), 1);
    EXPECT_EQ(taken.value(0).value(0).toString(), work);
    EXPECT_EQ(titles(store.events(from, to, {work})), QStringList({"Standup", "Review"}));

    // Near the end of the weeks expanded the reader expands ahead, so that the
    // next days are answered at once.
    const QDateTime nearEnd = to.addDays(5);
    EXPECT_EQ(titles(store.events(nearEnd, nearEnd.addDays(2), {work})), QStringList());
    EXPECT_TRUE(store.expanding());
    ASSERT_TRUE(readsDone(store));
    EXPECT_EQ(titles(store.events(nearEnd.addDays(2), nearEnd.addDays(3), {work})), QStringList{"Standup"});
    EXPECT_FALSE(store.expanding());

    // A rule changed by a sync tool: until the reader has it, neither the old
    // nor the new occurrences.
    fx.item(work, "standup.ics", event("Standup", "20260105T090000Z", "FREQ=WEEKLY;BYDAY=TU"));
    EXPECT_EQ(titles(store.events(from, to, {work})), QStringList{"Review"});
    EXPECT_TRUE(store.expanding());
    const QList<CalEvent> after = eventsRead(store, from, to, {work});
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.first().start, utc("2026-09-08T09:00:00Z"));
}

// A sync tool rewrites a repeating event while the reader expands it: what the
// reader made of the file as it was is not kept for the file as it is, and the
// same weeks, asked again, hold its new occurrences (the window doesn't move).
// The reader's work is taken in from the event loop, so the file changes and
// is read before it is.
TEST_F(ReaderExpansion, AFileChangedWhileTheReaderExpandsItComesBackInTheSameWeeks) {
    const QString work = fx.collection("work", "Work");
    fx.item(work, "standup.ics", event("Standup", "20260105T090000Z", "FREQ=WEEKLY;BYDAY=MO"));
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
    ASSERT_EQ(titles(eventsRead(store, utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {work})),
              QStringList{"Standup"});

    const QDateTime from = utc("2026-09-07T00:00:00Z"), to = utc("2026-09-14T00:00:00Z");
    store.events(from, to, {work});
    ASSERT_TRUE(store.expanding());
    fx.item(work, "standup.ics", event("Standup", "20260105T090000Z", "FREQ=WEEKLY;BYDAY=TU"));
    const quint64 reads = store.filesRead();
    store.events(from, to, {work});
    EXPECT_EQ(store.filesRead(), reads + 1);  // read while the expansion is under way
    ASSERT_TRUE(store.expanding());
    QStringList starts;
    for (const CalEvent &e : eventsRead(store, from, to, {work})) starts << e.start.toString(Qt::ISODate);
    EXPECT_EQ(starts, QStringList{"2026-09-08T09:00:00Z"});
}

// A granted access is answered once what was read in place is expanded too.
TEST_F(ReaderExpansion, AccessIsAnsweredOnceTheReaderHasExpanded) {
    const QString work = fx.collection("work", "Work");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    fx.item(work, "daily.ics",
            event("Daily", now.addDays(-30).toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(), "FREQ=DAILY"));
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, [now] { return now; }});
    bool answered = false;
    QList<CalEvent> seen;
    store.requestAccess(CalEntity::Events, [&](bool granted) {
        answered = granted;
        seen = store.events(now.addSecs(-12 * 3600), now.addSecs(3600), {work});
    });
    while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // at most the access wait
    EXPECT_EQ(titles(seen), QStringList{"Daily"});
}

// A folder's first expansion, made on the reader once it is read, runs in
// turns of a bounded number of files, so that other folders' reads go on
// between them; done in turns, it holds what one walk holds.
TEST_F(ReaderExpansion, AFoldersFirstExpansionRunsInTurns) {
    const QString busy = fx.collection("busy", "Busy");
    constexpr int kFiles = 300, kTurn = 100;
    for (int i = 0; i < kFiles; ++i)
        fx.item(busy, QString("d%1.ics").arg(i, 3, 10, QChar('0')),
                event("d" + QByteArray::number(i), "20260220T09" + QByteArray::number(10 + i % 50) + "00Z", "FREQ=DAILY"));
    const QDateTime now = utc("2026-03-02T08:00:00Z");
    const VdirScan::Job job{busy, true, {}, {}, {}, {}, now.toMSecsSinceEpoch()};
    VdirScan::Reading reading(job);
    while (!reading.turn(nullptr, INT_MAX)) {}
    int turns = 0;
    while (!reading.expand(nullptr, kTurn)) ++turns;
    EXPECT_GE(turns, kFiles / kTurn);
    const VdirScan::Result inTurns = reading.finish(nullptr);
    const VdirScan::Result atOnce = VdirScan::run(job);
    ASSERT_TRUE(inTurns.index && atOnce.index);
    QList<CalEvent> a, b;
    inTurns.index->query(inTurns.read, busy, now.toMSecsSinceEpoch(), now.addDays(1).toMSecsSinceEpoch(), {}, a);
    atOnce.index->query(atOnce.read, busy, now.toMSecsSinceEpoch(), now.addDays(1).toMSecsSinceEpoch(), {}, b);
    EXPECT_EQ(a.size(), kFiles);
    EXPECT_EQ(titles(a), titles(b));
}

// 2,000 occurrences a file, each file from the window's start (the present):
// the bound is reached exactly by 25 files; with 26, the occurrences farthest
// from the present are left out, of every file alike, not the last file by
// name: each is counted as left out. With a first file of 1,000, it keeps all
// its occurrences, the others lose their farthest. Those counted as cut short
// are the ones stopped at what one event may have.
TEST(ExpansionBound, ACollectionHoldsNoMoreOccurrencesThanTheBound) {
    static_assert(VdirIndex::kMaxOccurrences == 25 * 2000);
    const QDateTime from = utc("2026-03-02T00:00:00Z");
    struct Case {
        int files;
        int firstCount;  // occurrences of the first file; 0: as many as the others
        int held;
        int left;
        int cutShort;
    };
    for (const Case c : {Case{25, 0, 25 * 2000, 0, 25}, Case{26, 0, 25 * 2000, 26, 26},
                         Case{26, 1000, 25 * 2000, 25, 25}}) {
        VdirScan::Items items;
        for (int i = 0; i < c.files; ++i) {
            const QByteArray rule = i == 0 && c.firstCount ? "FREQ=MINUTELY;COUNT=" + QByteArray::number(c.firstCount)
                                                           : QByteArray("FREQ=MINUTELY");
            items.emplace(QStringLiteral("m%1.ics").arg(i, 2, 10, QLatin1Char('0')),
                          VdirScan::Item{{}, Ics::parse("BEGIN:VCALENDAR\r\n" +
                                                            event("m" + QByteArray::number(i), "20260302T000000Z", rule)
                                                                .replace("\n", "\r\n") +
                                                            "END:VCALENDAR\r\n",
                                                        {})});
        }
        VdirIndex index;
        index.build(items);
        coverInTurns(index, items, "cal", from.toMSecsSinceEpoch(), from.addDays(1).toMSecsSinceEpoch(), from.toMSecsSinceEpoch());
        QList<CalEvent> all;
        index.query(items, "cal", from.addDays(-1).toMSecsSinceEpoch(), from.addDays(8).toMSecsSinceEpoch(), {}, all);
        EXPECT_EQ(all.size(), c.held) << c.files << " " << c.firstCount;
        EXPECT_EQ(index.overTheBound(), c.left) << c.files << " " << c.firstCount;
        EXPECT_EQ(index.takeCutShort().size(), c.cutShort) << c.files << " " << c.firstCount;
    }
}

TEST_F(ReaderExpansion, ACollectionOverTheBoundIsSaidOnce) {
    const QString ticks = fx.collection("ticks", "Ticks");
    for (int i = 0; i < 26; ++i)
        fx.item(ticks, QStringLiteral("m%1.ics").arg(i, 2, 10, QLatin1Char('0')),
                event("m" + QByteArray::number(i), "20260302T000000Z", "FREQ=MINUTELY"));
    testing::internal::CaptureStderr();
    VdirCalStore store(VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent});
    // Two windows apart from the one around the present: each over the bound.
    eventsRead(store, utc("2026-03-02T00:00:00Z"), utc("2026-03-03T00:00:00Z"), {ticks});
    eventsRead(store, utc("2026-04-20T00:00:00Z"), utc("2026-04-21T00:00:00Z"), {ticks});
    // Said once, beside the files each cut short at the occurrences one event may have.
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QString bound = "wrenfield: calendar folder " + ticks +
                          " repeats more than 50000 times in the weeks around the days asked for; 26 of its repeating "
                          "events left out\n";
    EXPECT_EQ(said.count(bound), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral(" repeats more than ")), 1) << said.toStdString();
}

// An index covered again after one of its files changed holds what that
// cover expanded of the file as it is, each occurrence once.
TEST(ExpansionBound, AnIndexCoveredAgainHoldsEachOccurrenceOnce) {
    auto weekly = [](const QByteArray &day) {
        return VdirScan::Item{{}, Ics::parse("BEGIN:VCALENDAR\r\n" +
                                                 event("w", "20260105T090000Z", "FREQ=WEEKLY;BYDAY=" + day)
                                                     .replace("\n", "\r\n") +
                                                 "END:VCALENDAR\r\n",
                                             {})};
    };
    VdirScan::Items items;
    items.emplace("w.ics", weekly("MO"));
    const qint64 from = utc("2026-03-02T00:00:00Z").toMSecsSinceEpoch(), to = from + 7 * 86400LL * 1000;
    VdirIndex index;
    index.build(items);
    auto starts = [&] {
        QList<CalEvent> out;
        index.query(items, "cal", from, to, {}, out);
        QStringList s;
        for (const CalEvent &e : out) s << e.start.toString(Qt::ISODate);
        return s;
    };
    coverInTurns(index, items, "cal", from, to, from);
    EXPECT_EQ(starts(), QStringList{"2026-03-02T09:00:00Z"});
    VdirScan::Item changed = weekly("TU");
    index.update("w.ics", &items.at("w.ics"), &changed);
    items["w.ics"] = changed;
    coverInTurns(index, items, "cal", from, to, from);
    EXPECT_EQ(starts(), QStringList{"2026-03-03T09:00:00Z"});
}

// A listing made an entry at a time, with a new expansion taken in between two
// of its parts (a repeating event changed meanwhile), holds what one query of
// the new expansion holds: what it took of the old one is dropped, none twice.
TEST(ExpansionBound, AListingInPartsStartsAgainFromAnExpansionTakenInMeanwhile) {
    auto item = [](const QByteArray &uid, const QByteArray &start, const QByteArray &rule = {}) {
        QByteArray text = "BEGIN:VCALENDAR\n" + event(uid, start, rule) + "END:VCALENDAR\n";
        return VdirScan::Item{{}, Ics::parse(text.replace("\n", "\r\n"), {})};
    };
    VdirScan::Items items;
    items.emplace("one.ics", item("one", "20260303T120000Z"));
    items.emplace("a.ics", item("a", "20260301T090000Z", "FREQ=DAILY"));
    items.emplace("b.ics", item("b", "20260301T100000Z", "FREQ=DAILY"));
    const qint64 from = utc("2026-03-02T00:00:00Z").toMSecsSinceEpoch(), to = from + 7 * 86400LL * 1000;
    VdirIndex index;
    index.build(items);
    coverInTurns(index, items, "cal", from, to, from);
    auto listed = [](const QList<CalEvent> &events) {
        QStringList out;
        for (const CalEvent &e : events) out << e.title + ' ' + e.start.toString(Qt::ISODate);
        return out;
    };
    VdirIndex::QueryPlace place;
    QList<CalEvent> parts;
    auto nextPart = [&] {
        int budget = 1;
        return index.queryPart(items, "cal", from, to, {}, place, budget, parts);
    };
    while (parts.size() < 4) ASSERT_FALSE(nextPart());  // the single and three occurrences

    const VdirScan::Item before = items.at("b.ics");
    items["b.ics"] = item("b", "20260301T110000Z", "FREQ=DAILY");
    index.update("b.ics", &before, &items.at("b.ics"));
    VdirIndex job = index.expansion();
    coverInTurns(job, items, "cal", from, to, from);
    index.adopt(std::move(job));
    while (!nextPart()) {}

    QList<CalEvent> whole;
    index.query(items, "cal", from, to, {}, whole);
    ASSERT_EQ(whole.size(), 1 + 7 + 7);
    EXPECT_EQ(listed(parts), listed(whole));
}

// What an expansion hands out overlaps its window: an occurrence that ends
// where the window begins, or begins where it ends, is not in it; one without
// a length is in it at the window's start. Alike for the rule's occurrences
// and the listed dates.
TEST(ExpansionBound, AnExpansionHoldsWhatOverlapsItsWindow) {
    struct Case {
        const char *what;
        QByteArray length, repeats;
        const char *from, *to;
        int found;
    };
    const QByteArray daily = "RRULE:FREQ=DAILY", listed = "RDATE:20260303T090000Z";
    const Case cases[] = {
        {"ending at the window's start", "PT30M", daily, "2026-03-03T09:30:00Z", "2026-03-03T12:00:00Z", 0},
        {"ending just after it", "PT30M", daily, "2026-03-03T09:29:59Z", "2026-03-03T12:00:00Z", 1},
        {"starting at the window's end", "PT30M", daily, "2026-03-03T08:00:00Z", "2026-03-03T09:00:00Z", 0},
        {"starting just before it", "PT30M", daily, "2026-03-03T08:00:00Z", "2026-03-03T09:00:01Z", 1},
        {"without a length, at the window's start", "PT0S", daily, "2026-03-03T09:00:00Z", "2026-03-03T10:00:00Z", 1},
        {"without a length, at the window's end", "PT0S", daily, "2026-03-03T08:00:00Z", "2026-03-03T09:00:00Z", 0},
        {"listed, ending at the window's start", "PT30M", listed, "2026-03-03T09:30:00Z", "2026-03-03T12:00:00Z", 0},
        {"listed, starting at the window's end", "PT30M", listed, "2026-03-03T08:00:00Z", "2026-03-03T09:00:00Z", 0},
        {"listed, without a length, at the window's start", "PT0S", listed, "2026-03-03T09:00:00Z",
         "2026-03-03T10:00:00Z", 1},
    };
    for (const Case &c : cases) {
        const IcsItem item = Ics::parse("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260302T090000Z\r\n"
                                        "DURATION:" + c.length + "\r\n" + c.repeats +
                                            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                        {});
        ASSERT_TRUE(item.recurrence) << c.what;
        ExpandBudget budget;
        EXPECT_EQ(Ics::expand(item.event, *item.recurrence, utc(c.from).toMSecsSinceEpoch(),
                              utc(c.to).toMSecsSinceEpoch(), budget)
                      .size(),
                  c.found)
            << c.what;
    }
}

// The store's going sets the flag an expansion looks at before each file.
TEST(ExpansionBound, AnExpansionStopsOnceCancelled) {
    VdirScan::Items items;
    items.emplace("w.ics", VdirScan::Item{{}, Ics::parse("BEGIN:VCALENDAR\r\n" +
                                                             event("w", "20260302T090000Z", "FREQ=WEEKLY")
                                                                 .replace("\n", "\r\n") +
                                                             "END:VCALENDAR\r\n",
                                                         {})});
    const qint64 from = utc("2026-03-02T00:00:00Z").toMSecsSinceEpoch(), to = from + 86400LL * 1000;
    for (const bool cancelled : {false, true}) {
        const std::atomic<bool> cancel = cancelled;
        VdirIndex index;
        index.build(items);
        coverInTurns(index, items, "cal", from, to, from, &cancel);
        QList<CalEvent> out;
        index.query(items, "cal", from, to, {}, out);
        EXPECT_EQ(out.size(), cancelled ? 0 : 1) << cancelled;
    }
}

}  // namespace
