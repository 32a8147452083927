// The status item's title and the Dock badge, row by row, on a fixed clock.

#include "app/desktop/status_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Each test builds a StatusInputs value, passes it to statusText and compares the returned title
// and optional badge with literal text. The first test walks a table of situations; the other two
// check which text wins when a blocked-app banner, a day lock and the wrap-up flash overlap, and
// at which moments the flash is visible. The current time and the deadlines are all set as offsets
// from one fixed instant, so the expected countdowns don't depend on when the tests run.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1765526400, Qt::UTC);  // a whole second

// The baseline has 90 seconds left and the morning already done, so a row changes just the fields
// it is about. A row that counts down to an untouched endAt therefore expects 1:30.
StatusInputs at(Stage stage, WorkMode mode = WorkMode::classic) {
    StatusInputs in;
    in.now = kNow;
    in.stage = stage;
    in.mode = mode;
    in.endAt = kNow.addSecs(90);
    in.morningDone = true;
    return in;
}

// An empty badge optional means that no badge is expected, which differs from a badge with empty
// text.
struct Row {
    const char *what;
    StatusInputs in;
    QString title;
    std::optional<QString> badge;
};

QString s(const char *u) { return QString::fromUtf8(u); }

TEST(StatusText, EveryStageAndModeRow) {
    std::vector<Row> rows;
    auto add = [&](const char *what, StatusInputs in, const char *title, std::optional<const char *> badge) {
        rows.push_back({what, in, s(title), badge ? std::optional<QString>(s(*badge)) : std::nullopt});
    };
    using M = WorkMode;

    add("classic working, 90 s", at(Stage::working), "🍅 1:30", "1:30");
    {
        auto in = at(Stage::working);
        // 89.2 seconds are left and a started second counts as a whole one, so this shows 90
        // seconds, 1:30, and not 1:29.
        in.endAt = kNow.addMSecs(89200);
        add("89.2 s rounds up", in, "🍅 1:30", "1:30");
    }
    {
        auto in = at(Stage::working);
        // Five seconds overdue is held at zero instead of counting below it.
        in.endAt = kNow.addSecs(-5);
        add("past its end", in, "🍅 0:00", "0:00");
    }
    {
        auto in = at(Stage::working);
        // 3725 seconds are 62 minutes and 5 seconds; the minutes run on past 59 because the format
        // has no hours.
        in.endAt = kNow.addSecs(3725);
        add("long block", in, "🍅 62:05", "62:05");
    }

    {
        auto in = at(Stage::working, M::elastic);
        in.agentStatus = AgentStatus::cooking;
        // A runway of 60 shows as 45m, the next row raises 3 to 10m, and 25 passes unchanged: the
        // figure is held between 10 and 45.
        in.runwayMinutes = 60;
        add("elastic, cooking 60", in, "⚡ 45m", std::nullopt);
    }
    {
        auto in = at(Stage::working, M::elastic);
        in.agentStatus = AgentStatus::cooking;
        in.runwayMinutes = 3;
        add("elastic, cooking 3", in, "⚡ 10m", std::nullopt);
    }
    {
        auto in = at(Stage::working, M::elastic);
        in.agentStatus = AgentStatus::cooking;
        in.runwayMinutes = 25;
        add("elastic, cooking 25", in, "⚡ 25m", std::nullopt);
    }
    {
        auto in = at(Stage::working, M::elastic);
        in.agentStatus = AgentStatus::needsHuman;
        add("elastic, agents need the human", in, "⚡", std::nullopt);
    }
    add("elastic, idle agents", at(Stage::working, M::elastic), "⚡", std::nullopt);
    {
        auto in = at(Stage::working, M::elastic);
        // With a warning and a cooking status both set, the warning's seconds take the title, and
        // they reach the badge too, unlike the minutes of a cooking row.
        in.warningLeft = 24;
        in.agentStatus = AgentStatus::cooking;
        add("elastic warning wins over cooking", in, "⚡ 24s", "24s");
    }
    {
        auto in = at(Stage::working, M::elastic);
        // A snoozed elastic block takes the classic look, with a countdown to endAt in title and
        // badge.
        in.snoozed = true;
        in.endAt = kNow.addSecs(59);
        add("elastic during the snooze", in, "🍅 0:59", "0:59");
    }

    {
        auto in = at(Stage::workPaused);
        // The paused time comes from remaining: 125 seconds give 2:05, while endAt, still 90
        // seconds ahead, would give 1:30.
        in.remaining = 125;
        add("classic paused", in, "🍅 ⏸ 2:05", "⏸");
    }
    {
        auto in = at(Stage::workPaused, M::elastic);
        in.remaining = 125;
        add("elastic paused", in, "⚡ ⏸", "⏸");
    }

    add("ready, classic", at(Stage::workReady), "🍅 Go", "Go");
    {
        auto in = at(Stage::workReady, M::elastic);
        // Elastic mode still offers Go until the morning is done; the row after this keeps the
        // baseline's true and gets the bare bolt.
        in.morningDone = false;
        add("ready, elastic before the morning", in, "🍅 Go", "Go");
    }
    add("ready, elastic after the morning", at(Stage::workReady, M::elastic), "⚡", std::nullopt);
    {
        auto in = at(Stage::workReady, M::elastic);
        in.warningLeft = 7;
        add("ready, elastic with a warning", in, "⚡ 7s", "7s");
    }
    {
        auto in = at(Stage::workReady, M::elastic);
        in.lock = DayLock::capacity(14);
        add("ready, capacity reached", in, "🌙 Done", std::nullopt);
    }
    {
        auto in = at(Stage::workReady);
        in.lock = DayLock::evening();
        add("ready, evening lock", in, "🌙 Done", std::nullopt);
    }
    {
        auto in = at(Stage::workReady);
        in.lock = DayLock::reset();
        add("ready, reset day", in, "🌲 Reset day", std::nullopt);
    }

    add("choosing", at(Stage::choosing), "🎡", std::nullopt);
    {
        auto in = at(Stage::onBreak);
        in.actEmoji = s("🚶");
        in.endAt = kNow.addSecs(600);
        add("on a break", in, "🚶 10:00", "10:00");
    }
    {
        auto in = at(Stage::onBreak);
        in.endAt = kNow.addSecs(61);
        add("on a break, nothing drawn", in, "☕ 1:01", "1:01");
    }
    add("back from the break", at(Stage::breakDone), "👋 Back?", std::nullopt);
    add("morning", at(Stage::morning), "\u2600\uFE0F", std::nullopt);
    {
        auto in = at(Stage::morning);
        // The title counts to awayUntil and not to endAt: 299 seconds are 4:59. The badge stays
        // absent although a time is shown.
        in.awayUntil = kNow.addSecs(299);
        add("morning, looking away", in, "\u2600\uFE0F 4:59", std::nullopt);
    }
    {
        auto in = at(Stage::dayOff);
        in.dayOffReason = DayLock::reset();
        add("day off, reset", in, "🌲", std::nullopt);
    }
    {
        auto in = at(Stage::dayOff);
        in.dayOffReason = DayLock::capacity(14);
        add("day off, capacity", in, "🌙", std::nullopt);
    }
    {
        auto in = at(Stage::dayOff);
        in.dayOffReason = DayLock::evening();
        add("day off, evening", in, "🌙", std::nullopt);
    }
    add("evening", at(Stage::evening), "🌙", std::nullopt);

    for (const Row &r : rows) {
        const StatusText t = statusText(r.in);
        // EXPECT lets the other rows run after a mismatch, and the row's name in the message tells
        // which one failed.
        EXPECT_EQ(t.title, r.title) << r.what << ": got " << t.title.toStdString();
        EXPECT_EQ(t.badge, r.badge) << r.what;
    }
}

TEST(StatusText, FocusGuardBannerWinsOverLockAndFlashButNotTheBadge) {
    auto ready = at(Stage::workReady);
    // On its own this lock gives the title "Reset day", as in the table, so the banner has
    // something to win over.
    ready.lock = DayLock::reset();
    ready.blocked = s("Firefox");
    ready.blockedUntil = kNow.addMSecs(2500);
    EXPECT_EQ(statusText(ready).title, s("🚫 Firefox: not now"));
    EXPECT_EQ(statusText(ready).badge, std::nullopt);

    auto working = at(Stage::working);
    // At kNow the flash is in its visible half, so "Wrap up!" would be the title without the
    // banner. The last check brings it back by setting the banner's end to exactly now, which
    // already counts as over.
    working.flashUntil = kNow.addSecs(30);
    working.blocked = s("Slack");
    working.blockedUntil = kNow.addSecs(2);
    EXPECT_EQ(statusText(working).title, s("🚫 Slack: not now"));
    EXPECT_EQ(statusText(working).badge, s("1:30"));

    // The banner ends by itself at its time.
    working.blockedUntil = kNow;
    EXPECT_EQ(statusText(working).title, s("⏳ Wrap up!"));
}

TEST(StatusText, WrapUpFlashAlternatesEveryHalfSecondInClassicWorkOnly) {
    auto in = at(Stage::working);
    in.flashUntil = kNow.addSecs(30);
    QStringList seen;
    // The samples sit on both sides of each switch: flash up to 499 ms, countdown from 500, flash
    // from 1000, countdown from 1500. At 500 ms 29.5 seconds are left, rounded up to 0:30; at 1500
    // ms 28.5 are left, hence 0:29.
    for (int ms : {0, 250, 499, 500, 750, 1000, 1499, 1500}) {
        in.now = kNow.addMSecs(ms);
        in.endAt = kNow.addSecs(30);
        seen << statusText(in).title;
    }
    EXPECT_EQ(seen, (QStringList{s("⏳ Wrap up!"), s("⏳ Wrap up!"), s("⏳ Wrap up!"), s("🍅 0:30"), s("🍅 0:30"),
                                 s("⏳ Wrap up!"), s("⏳ Wrap up!"), s("🍅 0:29")}));
    in.now = kNow;
    EXPECT_EQ(statusText(in).badge, s("0:30")) << "the badge never flashes";

    in.flashUntil = kNow;  // over
    EXPECT_EQ(statusText(in).title, s("🍅 0:30"));

    auto elastic = at(Stage::working, WorkMode::elastic);
    elastic.flashUntil = kNow.addSecs(30);
    EXPECT_EQ(statusText(elastic).title, s("⚡"));
    auto paused = at(Stage::workPaused);
    paused.flashUntil = kNow.addSecs(30);
    paused.remaining = 30;
    EXPECT_EQ(statusText(paused).title, s("🍅 ⏸ 0:30"));
}

}  // namespace
