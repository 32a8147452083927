/*
 * Tests how missions are sorted into classes, worded for display and turned into wheel activities
 * and radar rows, and how breaks are recorded for sending. The rule tests pass small values to
 * free functions and compare the results with tables. The later tests drive the sync object of a
 * RelayRig, whose make() plays a restart, so what is expected after it must have been stored. In
 * the outbox test the state builds up from step to step, and first() and last() depend on the
 * order of the calls.
 */
#include "relay_rig.h"
#include "sync/mission_rules.h"
#include "sync/radar/radar_missions.h"

#include <QTimeZone>

namespace {

using namespace MissionRules;

// The emoji stays empty, so any emoji a test sees in a result was picked by the rules. expiresAt
// is not set, so a test that wants an expired mission sets it itself.
SyncAudible audible(const QString &id, const QString &headline, std::optional<QString> bucket = std::nullopt,
                    const QString &detail = {}) {
    SyncAudible a;
    a.id = id;
    a.headline = headline;
    a.detail = detail;
    a.bucket = bucket;
    a.emoji = "";
    // Second 1000 lies before the "now" of second 5000 that the wheel and radar tests use.
    a.createdAt = QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc());
    return a;
}

Activity act(const QString &id, const QString &category) {
    Activity a;
    a.id = id;
    a.category = category;
    return a;
}

TEST(MissionRulesTest, ClassificationAndBucketTables) {
    // The two coffee missions differ only in the longitude: with both coordinates the class is
    // outdoor, without the longitude it falls to other. A target therefore counts only when it is
    // complete.
    SyncAudible coffee = audible("c", "Meet", QString("tribe"), "coffee nearby");
    coffee.targetLat = 1;
    coffee.targetLon = 2;
    SyncAudible coffeeNoLon = coffee;
    coffeeNoLon.targetLon.reset();
    SyncAudible friendAt = audible("f", "Call a friend");
    friendAt.targetLat = 1;
    friendAt.targetLon = 2;
    struct Case {
        SyncAudible a;
        AudibleClass want;
    };
    // Buckets are matched without regard to case ("LEGS", and "bike" in small letters). Missions
    // "3" and "4" have no bucket, so their headline alone decides. A friend mission with a target
    // is outdoor, and what matches nothing ends as other.
    for (const Case &c :
         {Case{audible("1", "x", QString("LEGS")), AudibleClass::strength},
          Case{audible("2", "x", QString("bike")), AudibleClass::outdoor}, Case{coffee, AudibleClass::outdoor},
          Case{coffeeNoLon, AudibleClass::other}, Case{audible("3", "DO SOME PUSH-UPS"), AudibleClass::strength},
          Case{friendAt, AudibleClass::outdoor}, Case{audible("4", "Explore the ridge"), AudibleClass::outdoor},
          Case{audible("5", "Read a chapter"), AudibleClass::other}})
        EXPECT_EQ(classifyAudible(c.a), c.want) << c.a.headline.toStdString();

    struct BucketCase {
        Activity a;
        std::optional<QString> want;
    };
    // The category alone does not settle the bucket: "text-mom" and "call-friend" are both social
    // but go to messages and tribe, and "bike-loop" and "walk" are both outdoors but go to bike
    // and run. Light movement has no bucket at all.
    for (const BucketCase &c : {BucketCase{act("sweep", "home"), QString("house")},
                                BucketCase{act("anki-deck", "learning"), QString("japanese")},
                                BucketCase{act("text-mom", "social"), QString("messages")},
                                BucketCase{act("call-friend", "social"), QString("tribe")},
                                BucketCase{act("sketch", "creative"), QString("inner")},
                                BucketCase{act("bike-loop", "outdoors"), QString("bike")},
                                BucketCase{act("walk", "outdoors"), QString("run")},
                                BucketCase{act("pushups", "movement-hard"), QString("push")},
                                BucketCase{act("stretch", "movement-light"), std::nullopt}})
        EXPECT_EQ(bucket(c.a), c.want) << c.a.id.toStdString();
}

TEST(MissionRulesTest, HeadlineDetailAndEmojiTables) {
    struct Case {
        const char *headline;
        const char *want;
    };
    // A closing period goes when it is the sole one, so "Two. Stops." keeps both of its own. A
    // count goes together with its noun: "visit 3 tiles downtown" becomes "visit downtown". "do
    // some" has nothing left after the cleanup and takes the fallback, as blanks do. Of the words
    // in capitals, three-letter "RUN" stays while four-letter "SWIM" is recased.
    for (const Case &c :
         {Case{"DO SOME PUSH-UPS", "Upper-body push session"}, Case{"CLEAR 12 FOG CELLS", "Walk an unexplored street"},
          Case{"WALK TO THE OLD MILL.", "Walk to the old mill"}, Case{"visit 3 tiles downtown", "visit downtown"},
          Case{"Two. Stops.", "Two. Stops."}, Case{"do some", "fallback"}, Case{"   ", "fallback"},
          Case{"RUN", "RUN"}, Case{"SWIM", "Swim"}})
        EXPECT_EQ(humanizeHeadline(audible("x", c.headline), "fallback"), c.want) << c.headline;
    // The terms are replaced in place and the words around them stay, which is why the result
    // reads "near the nearby spots".
    EXPECT_EQ(sanitizeFirewallTerms("clear the fog map near the frontier pins"),
              "clear the neighborhood map near the nearby spots");
    // The dash in front and the colon at the end are stripped along with the blanks, and the
    // remaining term is replaced as a whole.
    EXPECT_EQ(humanizeDetail(audible("x", "h", std::nullopt, " — grug lift: "), "fb"), "strength");
    // Two kinds of input lead to the fallback here: certain symbols that are not accepted, and
    // text that is empty or blank.
    for (const char *e : {"🦍", "🔵", "", "  "}) EXPECT_EQ(sanitizeEmoji(e, "🧭"), "🧭") << e;
    EXPECT_EQ(sanitizeEmoji(" 🏃 ", "🧭"), "🏃");
    EXPECT_TRUE(Radar::startsWithPictograph(u"🌙 Moon"));
    // Digits, "#" and "*" carry the Unicode Emoji property because they start keycap sequences, so
    // a test of that property alone would take "1 thing" for a pictograph.
    for (const char *notOne : {"1 thing", "# tag", "* star", "Plain"})
        EXPECT_FALSE(Radar::startsWithPictograph(QString(notOne)));
    // An empty view has no first character to look at, so this must be answered before one is
    // read.
    EXPECT_FALSE(Radar::startsWithPictograph(QStringView()));
}

TEST(MissionRulesTest, WheelActivitiesFromLiveMissions) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(5000, QTimeZone::utc());
    SyncAudible expired = audible("gone", "Deadlift day", QString("push"));
    // The expiry equals now exactly: a mission is already gone at that instant, not one tick
    // later.
    expired.expiresAt = now;
    SyncAudible ride = audible("r", "Ride out", QString("BIKE"));
    Catalog light;
    // With movement-light as the sole category, both the strength and the outdoor mission have to
    // settle for it. The empty catalog further down shows what each asks for first: movement-hard
    // and outdoors.
    light.categories.insert("movement-light", {});
    const QList<Activity> acts = mapAudiblesToActivities(
        {expired, audible("s", "Squats", QString("legs")), ride, audible("o", "Read", QString("inner"))}, light, now);
    // Four missions go in and two come out: "gone" has expired, and "Read" in the inner bucket is
    // neither strength nor outdoor.
    ASSERT_EQ(acts.size(), 2);
    // The activity id is "audible-" plus the mission's id. The outbox test depends on this form,
    // since finishing "audible-x" has to find mission "x".
    EXPECT_EQ(acts[0].id, "audible-s");
    EXPECT_EQ(acts[0].category, "movement-light");
    EXPECT_EQ(acts[0].emoji, "🏋️");
    EXPECT_EQ(acts[0].to, 18);
    EXPECT_EQ(acts[0].groups, (QStringList{"ex", "vig"}));
    EXPECT_EQ(acts[1].emoji, "🚲");
    EXPECT_EQ(acts[1].name, "Neighborhood bike loop");
    EXPECT_EQ(acts[1].category, "movement-light") << "outdoors is not in this catalog";
    EXPECT_EQ(acts[1].daylight, true);

    // No category of the catalog fits: the first one asked for. The bike emoji
    // comes from the bucket alone, or from the headline alone.
    const QList<Activity> bare =
        mapAudiblesToActivities({audible("s", "Squats", QString("legs")), audible("b", "Loop the park", QString("bike")),
                                 audible("w", "Walk the park", QString("run"))},
                                Catalog{}, now);
    ASSERT_EQ(bare.size(), 3);
    EXPECT_EQ(bare[0].category, "movement-hard");
    EXPECT_EQ(bare[1].category, "outdoors");
    EXPECT_EQ(bare[1].emoji, "🚲");
    EXPECT_EQ(bare[2].emoji, "🧭");
}

TEST(MissionRulesTest, RadarOrderLimitAndResetIdeas) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(5000, QTimeZone::utc());
    QList<SyncAudible> list;
    int n = 0;
    for (const std::optional<QString> &b :
         {std::optional<QString>("bike"), std::optional<QString>("tribe"), std::optional<QString>(),
          std::optional<QString>("house"), std::optional<QString>("tribe"), std::optional<QString>("run"),
          std::optional<QString>("messages")}) {
        SyncAudible a = audible(QString::number(n), "Mission " + QString::number(n), b);
        // The postfix increment comes after the id was made from n, so mission 0 is created at
        // now-100 and mission 6 at now-94: each entry is one second newer than the one before.
        a.createdAt = now.addSecs(-100 + n++);
        list << a;
    }
    const QList<RadarMission> radar = Radar::buildRadarMissions(list, now, {}, 4);
    QStringList ids;
    for (const RadarMission &m : radar) ids << m.id;
    // The bucket ranks before the age: tribe (4, then the older 1), messages (6), house (3).
    // Mission 6 is the newest of the list and still comes third. The limit of 4 cuts off the bike,
    // run and bucketless missions.
    EXPECT_EQ(ids, (QStringList{"4", "1", "6", "3"}));
    EXPECT_EQ(radar[0].emoji, "🏡");
    // A limit of zero wins even when an idea is there to fill the list.
    EXPECT_TRUE(Radar::buildRadarMissions(list, now, {"🌲 idea"}, 0).isEmpty());
    // In one bucket the newer comes first wherever it stands in the list; a
    // mission without a headline takes the fallback of an outdoor one.
    SyncAudible newer = audible("new", "", QString("run")), older = audible("old", "", QString("run"));
    // The list above ran from oldest to newest, this one runs the other way; together they show
    // that the creation time decides, not the position.
    newer.createdAt = now.addSecs(-10);
    older.createdAt = now.addSecs(-20);
    const QList<RadarMission> walks = Radar::buildRadarMissions({newer, older}, now, {}, 4);
    ASSERT_EQ(walks.size(), 2);
    EXPECT_EQ(walks[0].id, "new");
    EXPECT_EQ(walks[0].title, "Take an unhurried neighborhood walk");
    // A detail is trimmed and cleaned; one of blanks alone is none.
    const QList<RadarMission> details = Radar::buildRadarMissions(
        {audible("d", "Map", QString("run"), " clear the fog map \n"), audible("b", "Blank", QString("bike"), " \n ")},
        now, {}, 4);
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0].detail, "clear the neighborhood map");
    EXPECT_EQ(details[1].detail, std::nullopt);

    RelayRig rig(false);
    EXPECT_FALSE(rig.sync->hasLiveAudibles(now));
    // Without live missions the sync object offers reset ideas, with ids that count from zero, so
    // the fourth is "reset-3".
    const QList<RadarMission> reset = rig.sync->radarMissions(now, 4);
    ASSERT_EQ(reset.size(), 4);
    EXPECT_EQ(reset[3].id, "reset-3");
    EXPECT_TRUE(rig.sync->radarMissions(now, 0).isEmpty());
    rig.sync->ingestAudiblesForTesting({audible("p", "Push day", QString("push"))});
    EXPECT_TRUE(rig.sync->hasLiveAudibles(now));
    const QList<RadarMission> live = rig.sync->radarMissions(now, 4);
    // One live mission displaces the reset ideas entirely: the list is not padded up to the limit.
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0].emoji, "✨");
}

TEST(OutboxTest, IdsFinishClampAndDismissedMissions) {
    RelayRig rig(false);
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    rig.clock.set(t0);
    Activity walk = act("walk", "outdoors");
    // The start lies 900 ms past the second, yet the id holds 1700000000: the time is cut to whole
    // seconds, not rounded up.
    rig.sync->recordBreakStarted(walk, t0.addMSecs(900), t0.addSecs(600), false);
    EXPECT_EQ(rig.sync->state().activeDirectiveID, "wf-1700000000-walk");
    EXPECT_EQ(rig.sync->state().outboxDirectives.first().kind, "ratchet5");
    EXPECT_EQ(rig.sync->state().outboxDirectives.first().bucket, "run");
    rig.sync->recordBreakExtended(t0.addSecs(900));
    rig.make();
    EXPECT_EQ(rig.sync->state().outboxDirectives.first().endsAt, t0.addSecs(900)) << "the extension outlives a restart";
    rig.sync->recordBreakStarted(walk, t0, t0.addSecs(600), true);
    // Starting at t0 gives the same id as the start at t0+900 ms, so the entry is replaced in both
    // lists and not added a second time.
    EXPECT_EQ(rig.sync->state().outboxDirectives.size(), 1);
    EXPECT_EQ(rig.sync->state().remoteDirectives.size(), 1);

    struct Case {
        int finishedAfter;
        int wantEnd;
    };
    // The end is clamped between 60 seconds after the start and the planned end at 600: finishing
    // after 20 seconds gives 60, after 900 gives 600, and 120 stays as it is.
    for (const Case &c : {Case{120, 120}, Case{20, 60}, Case{900, 600}}) {
        // The finish cleared the active directive, so each round has to start the break again.
        rig.sync->recordBreakStarted(walk, t0, t0.addSecs(600), true);
        rig.sync->recordBreakFinished(walk, true, std::nullopt, std::nullopt, t0.addSecs(c.finishedAfter));
        EXPECT_EQ(rig.sync->state().outboxDirectives.last().endsAt, t0.addSecs(c.wantEnd)) << c.finishedAfter;
        EXPECT_FALSE(rig.sync->state().activeDirectiveID);
        rig.sync->recordBreakExtended(t0.addSecs(3000));  // nothing runs: a finished break stays as it ended
        EXPECT_EQ(rig.sync->state().outboxDirectives.last().endsAt, t0.addSecs(c.wantEnd)) << c.finishedAfter;
    }

    SyncAudible mission = audible("x", "Squats", QString("legs"));
    mission.emoji = "💪";
    mission.createdAt = t0;
    rig.sync->ingestAudiblesForTesting({mission});
    rig.make();
    ASSERT_EQ(rig.sync->state().audibles.size(), 1) << "kept over a restart";
    Activity onMission = act("audible-x", "movement-hard");
    rig.sync->recordBreakStarted(onMission, t0, t0.addSecs(600), true);
    // The note and the mess value are handed over with a break that was not completed, and must be
    // kept with it.
    rig.sync->recordBreakFinished(onMission, false, QString("later"), 2, t0.addSecs(300));
    EXPECT_FALSE(rig.sync->state().audibles.first().dismissed) << "not done leaves it live";
    EXPECT_EQ(rig.sync->state().outboxDirectives.last().note, "later");
    EXPECT_EQ(rig.sync->state().outboxDirectives.last().mess, 2);
    EXPECT_EQ(rig.sync->state().outboxDirectives.last().completed, false);
    EXPECT_EQ(rig.sync->state().outboxDirectives.last().activityID, "audible-x");
    rig.sync->recordBreakStarted(onMission, t0, t0.addSecs(600), true);
    rig.sync->recordBreakFinished(onMission, true, std::nullopt, std::nullopt, t0.addSecs(300));
    EXPECT_TRUE(rig.sync->state().audibles.first().dismissed);
    // Dismissing a mission also queues it for sending, apart from the directive of the break.
    ASSERT_EQ(rig.sync->state().outboxAudibles.size(), 1);
    // A second mission done before a sync waits beside the first.
    SyncAudible second = mission;
    second.id = "y";
    rig.sync->ingestAudiblesForTesting({second});
    Activity onSecond = act("audible-y", "movement-hard");
    rig.sync->recordBreakStarted(onSecond, t0.addSecs(700), t0.addSecs(1300), true);
    rig.sync->recordBreakFinished(onSecond, true, std::nullopt, std::nullopt, t0.addSecs(1000));
    // Dismissals waiting to be sent pile up in the order they were done; the second must not
    // overwrite the first.
    ASSERT_EQ(rig.sync->state().outboxAudibles.size(), 2);
    EXPECT_EQ(rig.sync->state().outboxAudibles[1].id, "y");
    EXPECT_TRUE(rig.sync->state().audibles.last().dismissed) << "the second mission, not the first again";

    // The outbox survives a restart.
    const SyncCacheState before = rig.sync->state();
    rig.make();
    // The whole state is compared, so a field that is not stored and read back makes this fail.
    EXPECT_EQ(rig.sync->state(), before);
    EXPECT_TRUE(rig.sync->hasPendingOutbox());

    // A break the phone says is running becomes this computer's active one.
    rig.sync->adoptRemoteActiveDirective(QString("phone-1"));
    EXPECT_EQ(rig.sync->state().activeDirectiveID, "phone-1");
    rig.make();
    EXPECT_EQ(rig.sync->state().activeDirectiveID, "phone-1") << "after a restart";
}

}  // namespace
