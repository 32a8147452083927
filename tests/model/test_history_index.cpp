// Today's records and the history file, kept from the first record that
// changes: after every kind of change they are what a full scan and a full
// encoding give.
#include "brain_fixture.h"

#include "engine/day_lock.h"
#include "model/history_index.h"

#include <limits>

namespace {

// The plain answer the Brain is held against: it looks at every record and keeps the list's own
// order, so it needs neither sorted input nor today's records to stand together.
QList<Done> scanToday(const QList<Done> &history, const QDateTime &now) {
    QList<Done> out;
    for (const Done &d : history)
        if (Cal::current().sameDay(d.at, now)) out.append(d);
    return out;
}

// One Brain and one list go through all the steps, so each setHistory() meets what the step before
// left behind. A fresh Brain per step would only test loading.
TEST_F(BrainTest, TodaysRecordsAndTheFileFollowEveryChangeOfTheHistory) {
    const QDateTime midnight = berlin(2026, 3, 9, 0, 0, 0);
    Brain &b = make();
    // Edges of the day: the last second of yesterday, the first of today, the last of today.
    QList<Done> h = {done("yesterday-late", midnight.addSecs(-1), true), done("first", midnight, true),
                     done("walk", monday10(), false), done("last", berlin(2026, 3, 9, 23, 59, 59), true)};
    struct Step {
        const char *what;
        std::function<void(QList<Done> &)> change;
    };
    // The order matters, as the changes go by position and build on each other. "tea" is appended
    // behind "last", which is at 23:59:59, so the list is out of time order until the sort.
    // Removing the first record shifts the rest down, so l[1] is no longer the record it was at
    // the start.
    const Step steps[] = {
        {"loaded", [](QList<Done> &) {}},
        {"a record appended", [&](QList<Done> &l) { l << done("tea", monday10().addSecs(600), std::nullopt); }},
        {"the last record finished", [](QList<Done> &l) { l.last().completed = true, l.last().mins = 12.5; }},
        {"a middle record changed", [](QList<Done> &l) { l[2].note = QStringLiteral("rained"); }},
        {"the first record removed", [](QList<Done> &l) { l.removeFirst(); }},
        {"sorted by time", [](QList<Done> &l) {
             // Stable, so records with equal times would keep their order and the expected list
             // has only one form.
             std::stable_sort(l.begin(), l.end(), [](const Done &x, const Done &y) { return x.at < y.at; });
         }},
        {"a record moved to yesterday", [&](QList<Done> &l) { l[1].at = midnight.addSecs(-3600); }},
        {"an equal list made anew", [](QList<Done> &l) { l = QList<Done>(l.begin(), l.end()); }},
        {"emptied", [](QList<Done> &l) { l.clear(); }},
        {"refilled", [&](QList<Done> &l) { l = {done("walk", monday10(), true), done("old", midnight.addSecs(-86400), true)}; }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change(h);
        b.setHistory(h);
        EXPECT_EQ(b.history(), h);
        EXPECT_EQ(b.today(), scanToday(h, clock.now()));
        EXPECT_EQ(b.blocksToday(), Engine::blocks(h, clock.now()));
        // Saved at every step, so each write follows a file that held the previous step's list.
        b.saveHistory();
        EXPECT_EQ(read("history.json"), *encodeHistory(h));
    }
    // A new day: today's records are that day's.
    clock.set(berlin(2026, 3, 10, 9, 0));
    // After the last step h holds only records from before Tuesday, so all of them must drop out
    // of today() and the new one alone remain.
    b.setHistory(h + QList<Done>{done("tuesday", clock.now(), true)});
    EXPECT_EQ(b.today(), QList<Done>{done("tuesday", clock.now(), true)});
}

// JSON has no way to write NaN, so a record with NaN minutes makes the encoding fail. The good
// record beside it must not be written without it: the file stays byte for byte the same.
TEST_F(BrainTest, AHistoryRecordThatCannotBeWrittenLeavesTheFileAsItWasAndSaysSo) {
    Brain &b = make();
    const QList<Done> kept = {done("walk", monday10(), true, 10)};
    b.setHistory(kept);
    b.saveHistory();
    const QByteArray before = read("history.json");
    Done tea = done("tea", monday10().addSecs(600), true, std::numeric_limits<double>::quiet_NaN());
    b.setHistory(kept + QList<Done>{tea});
    b.saveHistory();
    EXPECT_EQ(read("history.json"), before);
    EXPECT_TRUE(b.saveTrouble().contains("history.json")) << qPrintable(b.saveTrouble());
    // Mended, the record is written with the rest.
    tea.mins = 5;
    // The list is as long as the refused one and differs only in tea's minutes, so the failed save
    // must not leave that record counted as written.
    b.setHistory(kept + QList<Done>{tea});
    b.saveHistory();
    EXPECT_EQ(read("history.json"), *encodeHistory(kept + QList<Done>{tea}));
}

// commonStart() gives the number of leading records that are equal in both lists. It stops at the
// first difference: {a, b} against {b, a} gives 0, though both hold the same records.
TEST(HistoryIndex, TheCommonStartOfTwoHistories) {
    const QDateTime t(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    Done a{"a", "move", t, true, {}, {}, {}, {}};
    Done b{"b", "move", t.addSecs(60), {}, {}, {}, {}, {}};
    Done bNoted = b;
    bNoted.note = QStringLiteral("x");
    const struct {
        QList<Done> x, y;
        qsizetype same;
    } cases[] = {
        {{}, {}, 0},
        {{a, b}, {a, b}, 2},
        {{a}, {a, b}, 1},
        {{a, b}, {a}, 1},
        {{a, b}, {a, bNoted}, 1},
        {{a, b}, {b, a}, 0},
        // Equal texts in other storage count as equal.
        {{a}, {Done{QString("a").repeated(1), QString("mo") + "ve", t, true, {}, {}, {}, {}}}, 1},
        {{a}, {Done{QString("z").repeated(1), QString("mo") + "ve", t, true, {}, {}, {}, {}}}, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(commonStart(c.x, c.y), c.same);

    // A record with every field set differs from one that differs in any one field.
    const Done full{"b", "move", t.addSecs(60), true, QStringLiteral("x"), false, 12.5, 2};
    // Each change must give a value other than the one in full, and a new field in Done needs a
    // row here. Small steps catch a coarse comparison: 12.5 and 12.0 minutes would be equal as
    // whole numbers, and 1 ms would be lost in whole seconds.
    const struct {
        const char *field;
        std::function<void(Done &)> change;
    } fields[] = {
        {"id", [](Done &d) { d.id = QStringLiteral("c"); }},
        {"category", [](Done &d) { d.category = QStringLiteral("rest"); }},
        {"at", [](Done &d) { d.at = d.at.addMSecs(1); }},
        {"completed", [](Done &d) { d.completed = false; }},
        {"note absent", [](Done &d) { d.note.reset(); }},
        {"note text", [](Done &d) { d.note = QStringLiteral("y"); }},
        {"skipped", [](Done &d) { d.skipped = true; }},
        {"mins", [](Done &d) { d.mins = 12.0; }},
        {"mess", [](Done &d) { d.mess = 3; }},
    };
    const QList<Done> before{a, full};
    // The control for the loop below: an unchanged copy matches to the end, so a 1 there comes
    // from the changed field.
    EXPECT_EQ(commonStart(before, QList<Done>{a, Done(full)}), 2);
    for (const auto &f : fields) {
        // Copied afresh for each row, so only one field differs at a time.
        Done changed = full;
        f.change(changed);
        EXPECT_EQ(commonStart(before, QList<Done>{a, changed}), 1) << f.field;
    }
}

}  // namespace
