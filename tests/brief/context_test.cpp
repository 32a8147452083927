// "context.json": a whole fixture day against its golden file, and the edges one by one.

#include "brief/ago.h"
#include "brief/ai_brief_writer.h"
#include "brief_day.h"
#include "event_loop.h"
#include "fake_clipboard.h"
#include "fake_scheduler.h"
#include "golden.h"
#include "model/file_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

// These tests fill a Brain with history, work sessions and calendar events, have AiBriefWriter
// write "context.json", and check the result. One test compares a crowded day with a golden file;
// the table of edge cases changes one thing on a nearly empty day and picks one value out of the
// JSON. The writer may finish after the call returns, so the fixture removes the old file and runs
// the event loop until a new one appears. The remaining tests cover the size limit on past briefs
// and the calendar-day wording of agoText.
Activity act(QString id, QString emoji, QString name, QString category, std::optional<QStringList> groups = {}) {
    Activity a;
    a.id = id, a.emoji = emoji, a.name = name, a.category = category, a.how = "Do it.";
    a.groups = groups;
    return a;
}

// An empty completed means the record has no answer yet, which differs from false. Minutes, mess
// and note stay unset; callers add them afterwards.
Done rec(QString id, QString category, QDateTime at, std::optional<bool> completed) {
    Done d;
    d.id = id, d.category = category, d.at = at, d.completed = completed;
    return d;
}

// The day, and the brief writer that writes its context as the program does.
struct ContextDay : BriefDay {
    FakeScheduler scheduler{clock};
    FakeClipboard clipboard;
    // Declared last, so it is destroyed first, while the clock, scheduler and clipboard it was
    // given still exist.
    std::unique_ptr<AiBriefWriter> writer;

    ContextDay() {
        ensureApplication();
        BriefWriterServices s{clock, scheduler, clipboard};
        // Looked up when called, not when the writer is built, so the houseName set at the end of
        // this constructor is still seen.
        s.householdName = [this] { return defaults.string("houseName").valueOr(QString()); };
        // A fixed locale keeps the written text the same on every machine.
        s.locale = QLocale::c();
        writer = std::make_unique<AiBriefWriter>(*brain, ding, std::move(s));
        Catalog c;
        c.latitude = 52.52, c.longitude = 13.40;
        c.activities = {act("walk", "🚶", "Walk to the park", "outdoors"), act("workout", "🏋️", "Workout", "move"),
                        act("kitchen", "🍳", "Kitchen", "home", QStringList{"clean"}),
                        act("bathroom", "🛁", "Bathroom", "home", QStringList{"clean"})};
        c.checklist = QStringList{"Water", "Stretch"};
        brain->writeCatalog(c);
        defaults.setString("houseName", "Sam");
    }
    // "context.json" written afresh.
    QByteArray written() {
        // Without this, a second call would find the earlier file at once and return its old
        // content.
        QFile::remove(path("context.json"));
        writer->writeContext();
        EXPECT_TRUE(runUntil([this] { return has("context.json"); }));
        return read("context.json");
    }
    QJsonObject context() { return QJsonDocument::fromJson(written()).object(); }
    // Steps back by calendar days and then sets the Berlin wall time: at(6, 11) is 8 December,
    // 11:00.
    QDateTime at(int daysAgo, int h, int m = 0) const {
        const QDate d = QDate(2026, 12, 14).addDays(-daysAgo);
        return berlinAt(d.year(), d.month(), d.day(), h, m);
    }
};

// Today: Monday, 14 December 2026, 10:00 in Berlin.
void fillDay(ContextDay &day) {
    QList<Done> h;
    // 604,800 s is seven days to the second, so this is 7 December, 10:00. The next record, 25
    // hours later, falls inside the window.
    h << rec("walk", "outdoors", day.clock.now().addSecs(-604800), true);  // on the window's edge: out
    h << rec("walk", "outdoors", day.at(6, 11), true);                     // in the window
    h << rec("kitchen", "home", day.at(3, 18), true);
    // last() is the record just appended, so such a line has to follow its own record directly.
    h.last().mins = 20, h.last().mess = 3;
    h << rec("workout", "move", day.at(3, 12), true);
    h << rec("walk", "outdoors", day.at(1, 15), true);
    h.last().note = "cold but nice";
    h << rec("kitchen", "home", day.at(1, 16), false);
    h.last().skipped = true;
    // This id is not in the catalog, so the writer has to cope with a record whose activity no
    // longer exists; "attic" below does the same for the household.
    h << rec("gone-activity", "rest", day.at(1, 17), std::nullopt);
    h << rec("kitchen", "home", day.at(0, 8, 30), true);
    h.last().mins = 12.5, h.last().mess = 2;
    h << rec("walk", "outdoors", day.at(0, 9, 10), false);
    day.brain->setHistory(h);

    QList<Done> house;
    // Ten minutes old, so it began at 09:50, and it has no answer yet.
    house << rec("bathroom", "home", day.clock.now().addSecs(-600), std::nullopt);
    house.last().note = Done::NoteLive;
    house << rec("kitchen", "home", day.at(0, 7), false);
    house.last().note = Done::NoteHousehold;  // a claim not finished: left out
    house << rec("kitchen", "home", day.at(1, 19), true);
    house.last().note = Done::NoteHousehold, house.last().mess = 1;
    house << rec("attic", "home", day.at(2, 10), true);
    day.brain->setHousehold(house);

    QList<WorkSession> work;
    // One session exactly as long as its plan of 5 minutes, one of 12 minutes against the same
    // plan, and one open since 09:55, which has lasted 5 minutes by the clock's 10:00.
    work << WorkSession{day.at(0, 8, 0), day.at(0, 8, 5), 5, 0, {}};
    work << WorkSession{day.at(0, 9, 0), day.at(0, 9, 12), 5, 0, {}};
    work << WorkSession{day.at(0, 9, 55), std::nullopt, 5, 0, {}};
    day.brain->setWork(work);

    day.ding.dayEvents[0] = {{"Dentist", "Family", "family/other", "14:00–14:30"},
                             {"Stand-up", "Work", "work/mine", "09:30–09:45"}};
    day.ding.dayEvents[1] = {{"Holiday market", "Family", "family/other", "all day"}};
    day.defaults.setString("placeName", "Leipzig");
    // This brief and the evening one below hold the same pick under the same heading, in different
    // case, so the day includes a repeat.
    day.put("briefing-2026-12-13.md", "# Sunday\n## Word of the day\nToday: **Serendipity**.\n");
    day.put("briefing-evening-2026-12-13.md",
            "# Evening\n## Word of the day\n**serendipity**\n## Quote\n**“Less is more.”**\n");
}

}  // namespace

TEST(ContextFile, AFixtureDayMatchesItsGoldenFile) {
    ContextDay day;
    fillDay(day);
    const QByteArray written = day.written();
    // Text that does not parse gives an object of size 0, so broken JSON stops here before the
    // golden comparison.
    ASSERT_EQ(QJsonDocument::fromJson(written).object().size(), 18);
    expectGolden("context.json", written);
}

TEST(ContextFile, EdgeCases) {
    struct Case {
        const char *name;
        std::function<void(ContextDay &)> setUp;
        std::function<QJsonValue(const QJsonObject &)> pick;
        // The comparison includes the JSON type: "13" is a string, 25 a number. A missing key
        // gives an undefined value, which is not equal to "", so the cases expecting "" also prove
        // that the key is there.
        QJsonValue expected;
    };
    // The plan is always 59 minutes. At 59.5 minutes the session ends at 08:59:30 and must not
    // count as long, which it would if the length were first rounded to 60.
    auto session = [](double seconds) {
        // Captured by value, because the outer call has returned long before the case runs.
        return [seconds](ContextDay &d) {
            d.brain->setWork({WorkSession{d.at(0, 8), d.at(0, 8).addMSecs(qint64(seconds * 1000)), 59, 0, {}}});
        };
    };
    auto computer = [](const char *key) {
        return [key](const QJsonObject &o) { return o["computerToday"].toObject().value(key); };
    };
    auto outdoorsAgo = [](qint64 seconds) {
        return [seconds](ContextDay &d) {
            d.brain->setHistory({rec("walk", "outdoors", d.clock.now().addSecs(-seconds), true)});
        };
    };
    // The outdoors records carry no minutes of their own, so the 25 expected for one of them is
    // the break length standing in.
    auto minutesOutside = [](const QJsonObject &o) { return o["thisWeek"].toObject().value("minutesOutside"); };
    auto todayLog = [](const char *key) {
        return [key](const QJsonObject &o) { return o["todayLog"].toArray().first().toObject().value(key); };
    };
    auto withRecord = [](std::optional<double> mins, std::optional<qint64> mess) {
        return [mins, mess](ContextDay &d) {
            Done r = rec("kitchen", "home", d.at(0, 9), true);
            r.mins = mins, r.mess = mess;
            d.brain->setHistory({r});
        };
    };
    auto withCatalogChecklist = [](std::optional<QStringList> list) {
        return [list](ContextDay &d) {
            // Starts from the fixture's catalog and changes the checklist alone. No list and an
            // empty list are different inputs: the first brings the seven starter items, the
            // second stays empty.
            Catalog c = d.brain->catalog();
            c.checklist = list;
            d.brain->writeCatalog(c);
        };
    };
    auto kitchen = [](const char *key) {
        return [key](const QJsonObject &o) -> QJsonValue {
            // Looks the room up by its label, so the order of the house list does not matter. If
            // it is absent, the text below shows up in the failure message.
            for (const QJsonValue &v : o["house"].toArray())
                if (v.toObject().value("room") == QStringLiteral("🍳 Kitchen")) return v.toObject().value(key);
            return QJsonValue("no kitchen");
        };
    };
    auto household = [](ContextDay &d) {
        Done r = rec("kitchen", "home", d.at(0, 7), true);
        // The record is completed on purpose: an unfinished household claim is left out, and there
        // would be no entry whose mess could be read.
        r.note = Done::NoteHousehold, r.mess = 7;
        d.brain->setHousehold({r});
    };
    // In the last case the kitchen was done on 11 December at 23:30, only 58.5 hours before now.
    // Counting in steps of 24 hours would give 2d; the calendar gives 3d.
    const QList<Case> cases = {
        {"59.5 min against a plan of 59 does not run long", session(59.5 * 60), computer("ranLong"), 0},
        {"60 min against a plan of 59 runs long", session(60 * 60), computer("ranLong"), 1},
        {"an open session counts up to now",
         [](ContextDay &d) {
             d.brain->setWork({WorkSession{d.at(0, 9, 20), std::nullopt, 5, 0, {}}});
         },
         computer("minutes"), 40},
        {"an open session's line ends now",
         [](ContextDay &d) {
             d.brain->setWork({WorkSession{d.at(0, 9, 20), std::nullopt, 5, 0, {}}});
         },
         [](const QJsonObject &o) { return o["computerToday"].toObject()["sessions"].toArray().first(); },
         "09:20–10:00 (40 min, planned 5)"},
        {"outdoors 6 days ago counts one break length", outdoorsAgo(6 * 86400), minutesOutside, 25},
        {"outdoors exactly 604,800 s ago does not count", outdoorsAgo(604800), minutesOutside, 0},
        {"12.5 minutes read 13", withRecord(12.5, std::nullopt), todayLog("mins"), "13"},
        {"no minutes read empty", withRecord(std::nullopt, std::nullopt), todayLog("mins"), ""},
        {"mess 7 has no label in the log", withRecord(std::nullopt, 7), todayLog("mess"), ""},
        {"mess 7 has no label in the house", withRecord(std::nullopt, 7), kitchen("lastMess"), ""},
        {"mess 7 has no label in the household", household,
         [](const QJsonObject &o) { return o["household"].toArray().first().toObject().value("mess"); }, ""},
        {"personName unset gives the household's name", [](ContextDay &) {},
         [](const QJsonObject &o) { return o["name"]; }, "Sam"},
        {"personName empty stays empty", [](ContextDay &d) { d.defaults.setString("personName", ""); },
         [](const QJsonObject &o) { return o["name"]; }, ""},
        {"a catalog without a checklist gives the starter checklist", withCatalogChecklist(std::nullopt),
         [](const QJsonObject &o) { return QJsonValue(o["morningChecklist"].toArray().size()); }, 7},
        {"an empty checklist stays empty", withCatalogChecklist(QStringList{}),
         [](const QJsonObject &o) { return o["morningChecklist"]; }, QJsonArray()},
        {"three calendar days ago reads 3d",
         [](ContextDay &d) { d.brain->setHistory({rec("kitchen", "home", d.at(3, 23, 30), true)}); },
         kitchen("lastDone"), "3d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, defaults and brain, so setUp only has to state what
        // differs from the constructor's day.
        ContextDay day;
        c.setUp(day);
        EXPECT_EQ(c.pick(day.context()), c.expected);
    }
}

// A past brief is read up to the size a brief may have: one larger (a script
// gone wrong) adds no picks, is never read whole, and is said once however
// often the context is written.
TEST(ContextFile, APastBriefLargerThanABriefIsLeftOutAndSaidOnce) {
    ContextDay day;
    auto brief = [](const QByteArray &pick, qint64 size) {
        // The pick stands at the top and the padding after it, so reading just the first part of
        // an oversized file would still find it. Its absence shows that the file is skipped, not
        // cut short.
        QByteArray text = "# A day\n## Word\n**" + pick + "**\n";
        return text + QByteArray(size - text.size(), 'x');
    };
    // Exactly the limit is accepted; one byte more, in the file below, is not.
    day.put("briefing-2026-12-13.md", brief("At the limit", FileLimits::briefBytes));
    day.put("briefing-2026-12-12.md", brief("Over the limit", FileLimits::briefBytes + 1));

    testing::internal::CaptureStderr();
    // The first result is dropped. This write is here so that the second, under the same capture,
    // would repeat the message if it were said each time.
    day.written();
    const QByteArray written = day.written();
    const std::string said = testing::internal::GetCapturedStderr();

    const QJsonObject used = QJsonDocument::fromJson(written).object()["alreadyUsed"].toObject();
    EXPECT_EQ(QJsonDocument(used["Word"].toArray()).toJson(QJsonDocument::Compact), R"(["At the limit"])");
    const std::string line =
        "wrenfield: briefing-2026-12-12.md is larger than 256 KiB, more than a brief holds: its picks are left out "
        "of context.json\n";
    // The whole captured output is compared, so a repeated line or any other message fails the
    // test.
    EXPECT_EQ(said, line);
}

TEST(Ago, CountsCalendarDaysNotHours) {
    const Cal cal(QTimeZone("Europe/Berlin"));
    // Half past midnight puts yesterday only 31 minutes back, where hours and calendar days
    // disagree most.
    const QDateTime now = berlinAt(2026, 12, 14, 0, 30);
    EXPECT_EQ(agoText(std::nullopt, now, cal), "today");
    EXPECT_EQ(agoText(berlinAt(2026, 12, 14, 0, 0), now, cal), "today");
    EXPECT_EQ(agoText(berlinAt(2026, 12, 13, 23, 59), now, cal), "1d");  // a minute ago, yesterday
    // 71.5 hours ago, short of three full days, yet three dates back.
    EXPECT_EQ(agoText(berlinAt(2026, 12, 11, 1, 0), now, cal), "3d");
}
