/*
 * Checks that day records survive the trip to JSON and back, and that the decoders refuse text
 * they cannot represent exactly. Decoders and encoders both return an optional, so a test asserts
 * that a value is there before reading it, or compares the optionals themselves. Most round trips
 * feed an encoder's output straight back into its decoder and compare records with ==. The tests
 * share no state beyond a helper that builds UTC times on one fixed day.
 */
#include "model/day_records.h"
#include "engine/records_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QDateTime utc(int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(2026, 3, 9), QTime(h, mi, s, ms), QTimeZone::utc());
}

TEST(WorkSession, OpenSessionsAndRoundTrip) {
    const auto list = decodeWorkSessions(R"([
        {"start":"2026-03-09T08:00:00Z","planned":25,"pauses":0},
        {"start":"2026-03-09T09:00:00Z","end":null,"planned":25.5,"pauses":2,"eventID":"E1","extra":1},
        {"start":"2026-03-09T10:00:00+01:00","end":"2026-03-09T09:40:00Z","planned":5,"pauses":0}])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3);
    EXPECT_FALSE((*list)[0].end);
    EXPECT_FALSE((*list)[1].end);
    EXPECT_EQ((*list)[1].eventID, QStringLiteral("E1"));
    // The offset is applied when reading: 10:00 at +01:00 is the instant 09:00 UTC.
    EXPECT_EQ((*list)[2].start, utc(9, 0, 0));

    const QByteArray out = *encodeWorkSessions(*list);
    // An open session is written without its "end" member, not with a null, although the reader
    // accepts both forms.
    EXPECT_FALSE(out.contains("null"));
    EXPECT_FALSE(out.contains("extra"));
    EXPECT_FALSE(out.contains('\n'));
    const auto back = decodeWorkSessions(out);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[2].end, utc(9, 40, 0));
    EXPECT_EQ((*back)[1].planned, 25.5);
    EXPECT_EQ((*back)[1].pauses, 2);

    // JSON has no NaN, so one such number makes the encoder return nothing for the whole list.
    WorkSession bad = (*list)[0];
    bad.planned = std::nan("");
    EXPECT_FALSE(encodeWorkSessions({bad}));
}

TEST(WorkSession, MinutesAndOverrun) {
    WorkSession w;
    w.start = utc(8, 0, 0);
    w.planned = 25;
    // With no end set, the time passed in closes the session: 08:00 to 08:40 is 40 minutes, 15
    // over the planned 25. At 08:20 the difference is -5, which over() reports as 0.
    EXPECT_DOUBLE_EQ(w.mins(utc(8, 40, 0)), 40);
    EXPECT_DOUBLE_EQ(w.over(utc(8, 40, 0)), 15);
    EXPECT_DOUBLE_EQ(w.over(utc(8, 20, 0)), 0);
    // Real minutes, whatever a program minute lasts: planned 5, lasted 8.
    w.planned = 5;
    // Once an end is set, the time passed in no longer counts: the session lasts 8 minutes, not
    // 240.
    w.end = utc(8, 8, 0);
    EXPECT_DOUBLE_EQ(w.over(utc(12, 0, 0)), 3);
    // An end before the start gives negative minutes; mins() does not clamp as over() does.
    w.end = utc(7, 59, 0);
    EXPECT_DOUBLE_EQ(w.mins(utc(12, 0, 0)), -1);
}

TEST(WorkSession, OneBadRecordFailsTheFile) {
    // Each text must give no value at all. Skipping the bad record would instead yield an empty
    // list, which counts as a successful read.
    for (const char *json :
         {R"([{"start":"2026-03-09T08:00:00Z","planned":25}])", R"([{"start":"2026-03-09","planned":25,"pauses":0}])",
          R"([{"start":"2026-03-09T08:00:00Z","planned":"25","pauses":0}])",
          R"([{"start":"2026-03-09T08:00:00Z","planned":25,"pauses":1.5}])",
          R"([{"start":"2026-03-09T08:00:00Z","planned":null,"pauses":0}])",
          R"([{"start":"2026-03-09T08:00:00Z","end":"soon","planned":25,"pauses":0}])",
          R"([{"start":"2026-03-09T08:00:00Z","planned":25,"pauses":0,"eventID":3}])",
          R"({"start":"2026-03-09T08:00:00Z"})", "not json"})
        EXPECT_FALSE(decodeWorkSessions(json)) << json;
}

TEST(DailyTodo, RequiredMembersDatesAndIds) {
    // The member lacking here is isPinned.
    EXPECT_FALSE(decodeTodos(R"([{"id":"a","title":"t","isDone":false,"createdAt":"2026-03-09T08:00:00Z"}])"));
    DailyTodo t;
    t.title = QStringLiteral("Ship it");
    // The fraction is cut, not rounded: 30.6 seconds come back as 30, not 31.
    t.createdAt = utc(9, 15, 30, 600);
    const auto back = decodeTodos(*encodeTodos({t}));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].createdAt, utc(9, 15, 30));
    EXPECT_FALSE((*back)[0] == t);  // the fraction of a second is gone
    t.createdAt = utc(9, 15, 30);
    t.completedAt = utc(10, 0, 0);
    EXPECT_EQ(decodeTodos(*encodeTodos({t}))->first(), t);

    static const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    EXPECT_TRUE(uuid.match(DailyTodo().id).hasMatch());
    EXPECT_NE(DailyTodo().id, DailyTodo().id);
}

TEST(Dates, WhatDecodesAlwaysEncodes) {
    // Every file of dated records, through both date readers: a date is taken
    // only when its instant can be written back (a UTC year 0001…9999).
    struct Row {
        const char *date;
        bool taken;
    };
    // The offset is subtracted before the range is checked: 22:59:59-01:00 becomes 23:59:59Z and
    // still fits, while 23:00:00-01:00 becomes midnight of the next year.
    const Row rows[] = {
        {"9999-12-31T23:59:59Z", true},        // the last instant there is
        {"9999-12-31T23:59:59+00:01", true},   // a positive offset: earlier
        {"9999-12-31T23:59:59-00:01", false},  // a negative offset crosses into 10000
        {"9999-12-31T23:00:00-01:00", false},  // exactly 10000-01-01T00:00:00Z
        {"9999-12-31T22:59:59-01:00", true},
        {"0001-01-01T00:00:00Z", true},        // the first instant there is
        {"0001-01-01T00:00:00-00:01", true},
        {"0001-01-01T00:00:00+00:01", false},  // before it
        {"0000-12-31T23:59:59Z", false},
        {"0000-01-01T00:00:00Z", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.date);
        const QByteArray at = QByteArray("\"") + r.date + "\"";
        const auto history = decodeHistory(R"([{"id":"walk","category":"move","at":)" + at + "}]");
        const auto work = decodeWorkSessions(R"([{"planned":25,"pauses":0,"start":)" + at + "}]");
        const auto todos =
            decodeTodos(R"([{"id":"a","title":"t","isDone":true,"isPinned":false,"createdAt":"2026-03-09T08:00:00Z",)"
                        R"("completedAt":)" + at + "}]");
        EXPECT_EQ(history.has_value(), r.taken);
        EXPECT_EQ(work.has_value(), r.taken);
        EXPECT_EQ(todos.has_value(), r.taken);
        // A refused row holds no lists, so the dereferences below would be undefined.
        if (!r.taken) continue;
        // Written back, and read back the same.
        EXPECT_EQ(decodeHistory(*encodeHistory(*history)), history);
        EXPECT_EQ(decodeWorkSessions(*encodeWorkSessions(*work)), work);
        EXPECT_EQ(decodeTodos(*encodeTodos(*todos)), todos);
    }
    // A date no file can hold is never written as "": the list is not encoded.
    DailyTodo t;
    t.title = QStringLiteral("far off");
    t.createdAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_FALSE(encodeTodos({t}));
    // QDate has no year 0, so year -1 directly precedes year 1 and this start lies one hour before
    // the first instant allowed.
    WorkSession w{QDateTime(QDate(-1, 12, 31), QTime(23, 0), QTimeZone::utc()), std::nullopt, 5, 0, std::nullopt};
    EXPECT_FALSE(encodeWorkSessions({w}));
}

TEST(BriefStatus, RoundTripAndRequiredLog) {
    BriefStatus s;
    s.state = "ok";
    s.kind = "morning";
    s.started = utc(5, 0, 0);
    s.finished = utc(5, 2, 0);
    s.brief = "/home/u/briefing-2026-03-09.md";
    const QByteArray out = *encodeBriefStatus(s);
    EXPECT_TRUE(out.contains('\n'));
    EXPECT_EQ(decodeBriefStatus(out), s);
    // Only "log" is taken out of a text that just decoded, so its absence alone causes the
    // refusal. It also shows that the encoder writes the member even when nothing was set.
    QJsonObject o = QJsonDocument::fromJson(out).object();
    o.remove("log");
    EXPECT_FALSE(decodeBriefStatus(QJsonDocument(o).toJson()));
}

TEST(Stage, RawTextsAreExact) {
    EXPECT_EQ(stageFromRaw("dayOff"), Stage::dayOff);
    EXPECT_EQ(rawValue(Stage::breakDone), QStringLiteral("breakDone"));
    for (const char *bad : {"Working", "working ", "", "paused"}) EXPECT_FALSE(stageFromRaw(bad)) << bad;
    // The casts rely on the stages being numbered 0 to 8 without gaps; a stage added after them is
    // covered only if this bound grows too.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(stageFromRaw(rawValue(Stage(i))), Stage(i));
}

}  // namespace
