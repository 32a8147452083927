/*
 * Checks the small records that are kept as JSON and the values they are built from: work modes,
 * agent state, overrides, decisions and ISO dates. The JSON tests start from one good object and
 * spoil a single member at a time, so a refusal can be put down to that member. Instants are
 * compared as UTC times built by a helper. Reading is strict throughout, except that an unknown
 * work mode has a fallback and a null reason counts as none.
 */
#include "records/agent_state.h"
#include "records/microwave_decision.h"
#include "records/microwave_iso.h"
#include "records/work_mode.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Text that isn't a JSON object gives an empty object here, not an error, which is why the good
// sample is asserted to decode before it is spoiled.
QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

TEST(WorkMode, RawTextsAreExactAndUnknownCountsAsElastic) {
    EXPECT_EQ(workModeFromRaw("classic"), WorkMode::classic);
    EXPECT_EQ(workModeFromRaw("elastic"), WorkMode::elastic);
    // Wrong case, an empty text, a trailing blank and an unknown word: nothing is trimmed or
    // folded before the comparison.
    for (const char *bad : {"Classic", "", "elastic ", "pomodoro"}) {
        EXPECT_FALSE(workModeFromRaw(bad).has_value()) << bad;
        EXPECT_EQ(workModeOrElastic(QString::fromUtf8(bad)), WorkMode::elastic) << bad;
    }
    EXPECT_EQ(workModeOrElastic(std::nullopt), WorkMode::elastic);
    EXPECT_EQ(workModeOrElastic(QStringLiteral("classic")), WorkMode::classic);
    EXPECT_EQ(rawValue(WorkMode::classic), QStringLiteral("classic"));
    EXPECT_EQ(rawValue(WorkMode::elastic), QStringLiteral("elastic"));
    // List equality includes the order, so elastic has to come first.
    EXPECT_EQ(allWorkModes(), (QList<WorkMode>{WorkMode::elastic, WorkMode::classic}));
    EXPECT_EQ(menuTitle(WorkMode::classic), QStringLiteral("🍅 Classic 5/25 Timer"));
    EXPECT_EQ(menuTitle(WorkMode::elastic), QStringLiteral("⚡ Elastic Watcher (Agents)"));
    EXPECT_EQ(agentStatusFromRaw("needsHuman"), AgentStatus::needsHuman);
    EXPECT_FALSE(agentStatusFromRaw("NeedsHuman").has_value());
}

TEST(AgentRunwayState, IdleDefault) {
    // Berlin is an hour ahead of UTC on this date, so the stored time has to read 07:00 UTC.
    const QDateTime now(QDate(2026, 3, 9), QTime(8, 0), QTimeZone("Europe/Berlin"));
    const AgentRunwayState s = AgentRunwayState::idleAt(now);
    EXPECT_EQ(s.status, AgentStatus::idle);
    EXPECT_TRUE(s.activeAgents.isEmpty());
    EXPECT_EQ(s.estimatedRunwayMinutes, 25);
    EXPECT_FALSE(s.reason.has_value());
    EXPECT_EQ(s.updatedAt, now);
    // QDateTime equality compares instants whatever the zone, so the check above would pass for a
    // Berlin time too; this one proves the conversion to UTC.
    EXPECT_EQ(s.updatedAt.timeSpec(), Qt::UTC);
}

TEST(AgentRunwayState, RoundTripAndOptionalReason) {
    AgentRunwayState s(AgentStatus::cooking, {"agy", "claude"}, 30, QStringLiteral("agy + claude running"),
                       utc(2026, 3, 9, 8, 0, 5));
    auto back = AgentRunwayState::fromJson(s.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    s.reason.reset();
    // A reason that isn't set is left out of the object altogether, not written as null.
    EXPECT_FALSE(s.toJson().contains("reason"));
    back = AgentRunwayState::fromJson(s.toJson());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->reason.has_value());
}

TEST(AgentRunwayState, RequiredMembersAndTypes) {
    const char *good =
        R"({"status":"idle","activeAgents":[],"estimatedRunwayMinutes":25,"updatedAt":"2026-03-09T08:00:00Z"})";
    ASSERT_TRUE(AgentRunwayState::fromJson(parse(good)));
    for (const char *key : {"status", "activeAgents", "estimatedRunwayMinutes", "updatedAt"}) {
        // A fresh copy each time, so exactly one member is missing.
        QJsonObject o = parse(good);
        o.remove(key);
        EXPECT_FALSE(AgentRunwayState::fromJson(o)) << "without " << key;
    }
    QJsonObject o = parse(good);
    // A fraction is refused, not rounded to 2 or 3.
    o["estimatedRunwayMinutes"] = 2.5;
    EXPECT_FALSE(AgentRunwayState::fromJson(o));
    o = parse(good);
    o["status"] = "busy";
    EXPECT_FALSE(AgentRunwayState::fromJson(o));
    o = parse(good);
    // Reading is wider than writing here: an explicit null means the same as a missing reason.
    o["reason"] = QJsonValue::Null;
    auto s = AgentRunwayState::fromJson(o);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->reason.has_value());
}

TEST(MicrowaveISO, ReadsInternetDateTimesAndRefusesOthers) {
    const QDateTime t = utc(2025, 3, 14, 9, 26, 53);
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T09:26:53Z"), t);
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T09:26:53.250Z"), t.addMSecs(250));
    // The offset is subtracted to reach UTC: 11:26 at +02:00 is 09:26, and 04:26 at -05:00 is
    // 09:26 as well.
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T11:26:53+02:00"), t);
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T04:26:53-05:00"), t);
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T09:26:53.5Z"), t.addMSecs(500));
    // Digits past the milliseconds are cut off, not rounded: .1239 gives 123, where rounding would
    // give 124.
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T09:26:53.1239+00:00"), t.addMSecs(123));
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T10:25:53+00:59"), t);
    EXPECT_EQ(MicrowaveISO::parseDate("2025-03-14T00:00:00Z"), utc(2025, 3, 14, 0, 0, 0));
    // The first and the last instant whose UTC year has four digits.
    EXPECT_EQ(MicrowaveISO::parseDate("0001-01-01T00:00:00Z"), utc(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(MicrowaveISO::parseDate("9999-12-31T23:59:59Z"), utc(9999, 12, 31, 23, 59, 59));
    // Several of these are near misses. One starts with an Arabic-Indic digit two, which counts as
    // a digit in Unicode but not here. The last two look like years 1 and 9999, but their offsets
    // move them to 23:30 on the last day of the year before 1 and to 00:30 in year 10000, outside
    // the four-digit range in UTC.
    for (const char *bad : {"2025-03-14", "2025-03-14 09:26:53Z", "2025-03-14T09:26:53", "2025-02-30T09:26:53Z",
                            "2025-03-14T25:00:00Z", "", "2025-3-14T09:26:53Z", "2025-03-14T09:26:53.Z",
                            "2025-03-14T09:26:53+0200", "2025-03-14T09:26:53Zjunk", "2025-03-14T09:26:53+02:00x",
                            "2025-03-14T09:26:53+24:00", "2025-03-14T09:26:53z", "\u0662025-03-14T09:26:53Z",
                            "0001-01-01T00:30:00+01:00", "9999-12-31T23:30:00-01:00"}) {
        QString err;
        EXPECT_FALSE(MicrowaveISO::decodeDate(QJsonValue(QString::fromUtf8(bad)), &err)) << bad;
        // The message repeats the refused text unchanged, even when it is empty.
        EXPECT_EQ(err, QStringLiteral("Invalid ISO8601 date: ") + QString::fromUtf8(bad));
    }
}

TEST(MicrowaveISO, WritesWholeSecondsInUtc) {
    // The 870 milliseconds have to be dropped; rounding would give second 54.
    const QDateTime t = utc(2025, 3, 14, 9, 26, 53, 870);
    EXPECT_EQ(MicrowaveISO::formatDate(t), QStringLiteral("2025-03-14T09:26:53Z"));
    // The same instant shown in Tokyo time, 18:26:53, must be written as UTC again.
    EXPECT_EQ(MicrowaveISO::formatDate(t.toTimeZone(QTimeZone("Asia/Tokyo"))), QStringLiteral("2025-03-14T09:26:53Z"));
}

TEST(RunwayOverride, EveryMemberRequired) {
    const char *good =
        R"({"agent":"codex","reason":"batch run","createdAt":"2026-03-09T08:00:00Z","expiresAt":"2026-03-09T09:00:00.5Z"})";
    auto r = RunwayOverride::fromJson(parse(good));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->agent, QStringLiteral("codex"));
    // The half second in the sample must survive reading, although formatDate writes whole
    // seconds.
    EXPECT_EQ(r->expiresAt, utc(2026, 3, 9, 9, 0, 0, 500));
    for (const char *key : {"agent", "reason", "createdAt", "expiresAt"}) {
        QJsonObject o = parse(good);
        o.remove(key);
        EXPECT_FALSE(RunwayOverride::fromJson(o)) << "without " << key;
    }
}

TEST(MicrowaveDecision, EqualityIsByCaseAndPayload) {
    const auto w = MicrowaveDecision::warning(29, "Watching the microwave · 29s", "sub", 91.0);
    EXPECT_EQ(w, MicrowaveDecision::warning(29, "Watching the microwave · 29s", "sub", 91.0));
    EXPECT_NE(w, MicrowaveDecision::warning(29, "Watching the microwave · 29s", "sub", 91.5));
    // The same numbers under another case are still a different decision, so comparing the payload
    // alone would not be enough.
    EXPECT_NE(w, MicrowaveDecision::idle(29, 91.0));
    EXPECT_NE(MicrowaveDecision::triggerBreak(25, 120), MicrowaveDecision::idle(25, 120));
    EXPECT_EQ(MicrowaveDecision::idle(25, 120), MicrowaveDecision::idle(25, 120));
    EXPECT_NE(MicrowaveDecision::idle(25, 120), MicrowaveDecision::idle(26, 120));
    EXPECT_EQ(MicrowaveDecision::triggerBreak(25, 120), MicrowaveDecision::triggerBreak(25, 120));
}

}  // namespace
