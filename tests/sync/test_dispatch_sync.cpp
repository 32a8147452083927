/*
 * Drives the sync client against a relay server scripted in the test itself and checks both ends:
 * the requests that server received, and the state, status text and stores the client is left
 * with. A test scripts a path's reply before it starts the request, then waits until the callback
 * has filled an optional or the server holds the reply. Time comes from the rig's clock and
 * scheduler, so a deadline passes when a test moves them. Building the client again with
 * rig.make() plays a restart, because settings, secrets and the cache folder stay with the rig;
 * connections to the former client's signals are gone after it.
 */
#include "combined_cache_file.h"
#include "relay_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <type_traits>

namespace {

// The break most tests record. Its name travels as the headline and its how text as the subline,
// and its category is the one the catalog of the lock-now test has a rule for, so a change here
// reaches the checks of those tests.
Activity walk() {
    Activity a;
    a.id = "walk";
    a.emoji = "🚶";
    a.name = "Walk";
    a.how = "Around the block.";
    a.category = "outdoors";
    return a;
}

// A body that isn't a JSON object reads as an empty object. A check that a key is missing would
// pass on such a body too, so it says more beside a check for a key that must be there.
QJsonObject bodyOf(const FakeRelayServer::Request &r) { return QJsonDocument::fromJson(r.body).object(); }

// Builds a reply body from an object, for replies that hold computed values such as times or
// echoed directives; fixed replies are written as raw strings.
QByteArray reply(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// A cache of before past the size read at once: many missions of the relay.
SyncCacheState largeCacheOfBefore(const QDateTime &now) {
    // The size is measured by encoding the whole state after each mission, not assumed from a
    // count, so the result stays just past the limit when the encoding or the limit changes. The
    // 400 characters of detail in each mission keep the number of rounds, each of which encodes
    // everything again, low.
    SyncCacheState before;
    for (int i = 0; encodeSyncCache(before).size() <= SyncCacheFiles::parseAtOnceBytes; ++i) {
        SyncAudible a;
        a.id = QStringLiteral("m%1").arg(i);
        a.headline = "Walk the loop";
        a.detail = QString(400, QLatin1Char('d'));
        a.createdAt = now;
        before.audibles << a;
    }
    return before;
}

// One request may be under way at a time, and one more may wait. The calls Two, Three and Four
// arrive while the first reply is held; each takes the place of the one waiting, so the relay sees
// two posts in all, the first call's and Four's.
TEST(DispatchSyncRequests, ThreeCallsDuringAHeldReplySendOneMoreWithTheThirdsArguments) {
    RelayRig rig;
    // The fields of a reply go by position: status, body, redirect target, and then the flag that
    // holds the reply until release() is called. The script stays in force for the path, so the
    // second post is held as well and has to be released on its own.
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":1})", {}, true});
    int firstDone = 0, skipped = 0;
    std::optional<bool> third;
    rig.sync->syncNow(std::nullopt, QString("# One"), [&](bool) { ++firstDone; });
    // A held reply proves that the request has arrived. Without this wait the next calls could
    // come before the first request was under way, and the test would show nothing about calls
    // during one.
    ASSERT_TRUE(waitFor([&] { return rig.relay->heldCount() == 1; }));
    EXPECT_TRUE(rig.sync->syncing());
    rig.sync->syncNow(std::nullopt, QString("# Two"), [&](bool) { ++skipped; });
    rig.sync->syncNow(std::nullopt, QString("# Three"), [&](bool) { ++skipped; });
    const AgentRunwayState agents(AgentStatus::cooking, {"coder"}, 40, QString("tests"), rig.clock.now());
    rig.sync->syncNow(agents, QString("# Four\nbody"), [&](bool ok) { third = ok; });
    rig.sync->pollHeadAndSyncIfNeeded([] {});  // no head check beside a sync
    rig.relay->release();
    // The second request starts by itself once the first has its reply; nothing in the test asks
    // for it again.
    ASSERT_TRUE(waitFor([&] { return rig.relay->heldCount() == 1; }));
    rig.relay->release();
    ASSERT_TRUE(waitFor([&] { return third.has_value(); }));
    EXPECT_EQ(firstDone, 1);
    // The callbacks of the replaced calls are dropped, not answered with false. A caller of
    // syncNow can't count on being called back when a later call may take its place.
    EXPECT_EQ(skipped, 0);
    const auto posts = rig.relay->requestsTo("/v1/sync");
    ASSERT_EQ(posts.size(), 2);
    // The title comes from the first heading line of the brief, so "# Four\nbody" gives "Four",
    // while the markdown travels whole.
    EXPECT_EQ(bodyOf(posts[1]).value("briefTitle").toString(), "Four");
    EXPECT_EQ(bodyOf(posts[1]).value("briefMarkdown").toString(), "# Four\nbody");
    // The first call gave no agent state. The key is then left out of the request altogether, not
    // sent as null.
    EXPECT_FALSE(bodyOf(posts[0]).contains("agentState"));
    EXPECT_EQ(bodyOf(posts[1]).value("agentState").toObject(), agents.toJson());
    EXPECT_EQ(posts[0].headers.value("authorization"), "Bearer relay-token");
    EXPECT_EQ(posts[0].headers.value("content-type"), "application/json");
    EXPECT_TRUE(rig.relay->requestsTo("/v1/head").isEmpty());
}

// An acknowledgement covers what was sent, not what the directive has become since. The break goes
// out ending after 600 seconds and is extended to 1200 while the reply is held. The reply must
// therefore leave it in the outbox, and the echoed copy, with its end at 600, must not replace the
// local one.
TEST(DispatchSyncRequests, AnExtensionMidRequestStaysQueuedAndAStaleRelayCopyNeverCoversIt) {
    RelayRig rig;
    const QDateTime start = rig.clock.now();
    rig.sync->recordBreakStarted(walk(), start, start.addSecs(600), true);
    // The id is kept to compare with the later request: an extension changes the directive under
    // its id and doesn't make a second one.
    const QString id = rig.sync->state().activeDirectiveID.value();
    // The relay echoes the copy it received: the start, ten minutes long.
    QJsonObject echoed = rig.sync->state().outboxDirectives.first().toJson();
    rig.relay->script("/v1/sync",
                      {200, reply({{"ok", true}, {"seq", 5}, {"directives", QJsonArray{echoed}}}), {}, true});
    std::optional<bool> done;
    rig.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { done = ok; });
    ASSERT_TRUE(waitFor([&] { return rig.relay->heldCount() == 1; }));
    // The extension has to fall between the arrival of the request and its reply. Before the
    // request, it would simply travel with it; after the reply, the outbox would already be empty.
    rig.sync->recordBreakExtended(start.addSecs(1200));
    rig.relay->release();
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_TRUE(*done);
    ASSERT_EQ(rig.sync->state().outboxDirectives.size(), 1);
    EXPECT_EQ(rig.sync->state().outboxDirectives.first().endsAt, start.addSecs(1200));
    // A break made here stands in the remote list too, so the echo meets an entry with its own id
    // and is merged with it. Two entries here would mean that the echo had been added as a break
    // of the phone.
    ASSERT_EQ(rig.sync->state().remoteDirectives.size(), 1);
    EXPECT_EQ(rig.sync->state().remoteDirectives.first().endsAt, start.addSecs(1200)) << "the stale copy won";
    // The sequence number moves on although the directive still waits: the reply itself was taken,
    // and only the acknowledgement of that one directive was out of date.
    EXPECT_EQ(rig.sync->state().sinceSeq, 5);
    EXPECT_TRUE(rig.sync->hasPendingOutbox());

    // The next sync carries the extension; its acknowledgement empties the outbox.
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":6})"});
    EXPECT_TRUE(rig.syncOnce());
    const auto sent = bodyOf(rig.relay->requestsTo("/v1/sync").last()).value("directives").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("id").toString(), id);
    EXPECT_FALSE(rig.sync->hasPendingOutbox());
}

// A directive that can't be read is left out by itself. The rest of the reply is merged and the
// sequence number still moves to 7; if it stayed behind, each head check would find a difference
// and ask for the same full sync again.
TEST(DispatchSyncRequests, OneBadDirectiveLeavesTheRestMergedAndTheHeadQuiet) {
    RelayRig rig;
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":7,"directives":[
        {"id":"phone-1","startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z","source":"phone"},
        {"id":"phone-2","startedAt":"garbage","endsAt":"2026-03-02T10:10:00Z"}],
        "audibles":[{"id":"m1","headline":"Walk the park loop"}]})"});
    EXPECT_TRUE(rig.syncOnce());
    // What the sync brought is kept, with nothing else saved after it.
    rig.make();
    // All of this is read by a new client, so it shows what reached the disk. The time of the last
    // sync can be compared exactly because the rig's clock hasn't been moved since.
    EXPECT_EQ(rig.sync->state().sinceSeq, 7);
    ASSERT_EQ(rig.sync->state().remoteDirectives.size(), 1);
    EXPECT_EQ(rig.sync->state().audibles.size(), 1);
    EXPECT_EQ(rig.sync->state().lastSyncAt, rig.clock.now());
    // The head check compares for a difference, not for a larger number: 7 against 7 is quiet, and
    // 3 against 7 asks for a sync. The counter runs on through the three checks and reads 0, 1 and
    // 1.
    rig.relay->script("/v1/head", {200, R"({"ok":true,"seq":7})"});
    int triggered = 0;
    rig.sync->pollHeadAndSyncIfNeeded([&] { ++triggered; });
    // The callback isn't called when there is nothing to fetch, so the test waits for the check
    // itself to end. Waiting for the counter would hang in the quiet case.
    ASSERT_TRUE(waitFor([&] { return !rig.sync->checkingHead(); }));
    EXPECT_EQ(triggered, 0) << "the seq moved, so the head keeps asking for full syncs";
    rig.relay->script("/v1/head", {200, R"({"ok":true,"seq":3})"});
    rig.sync->pollHeadAndSyncIfNeeded([&] { ++triggered; });
    ASSERT_TRUE(waitFor([&] { return !rig.sync->checkingHead(); }));
    EXPECT_EQ(triggered, 1) << "a lower seq asks for a full sync too";
    rig.relay->script("/v1/head", {500, R"({"ok":true,"seq":3})"});
    rig.sync->pollHeadAndSyncIfNeeded([&] { ++triggered; });
    ASSERT_TRUE(waitFor([&] { return !rig.sync->checkingHead(); }));
    EXPECT_EQ(triggered, 1) << "a failed head asks for nothing, whatever its body reads";

    // A mission done here waits, over a restart, beside the phone's break,
    // until the relay acknowledges it.
    const QDateTime now = rig.clock.now();
    Activity onMission;
    // A break whose activity id is a mission's id behind "audible-" stands for that mission.
    // Finishing it as completed is what leaves the mission in the outbox, beside the directive of
    // the break itself.
    onMission.id = "audible-m1";
    onMission.category = "outdoors";
    rig.sync->recordBreakStarted(onMission, now, now.addSecs(600), true);
    rig.sync->recordBreakFinished(onMission, true, std::nullopt, std::nullopt, now.addSecs(300));
    rig.make();
    // The phone's break started earlier, at 10:00, and stays first; the one made here stands
    // behind it.
    ASSERT_EQ(rig.sync->state().remoteDirectives.size(), 2);
    EXPECT_EQ(rig.sync->state().remoteDirectives.first().id, "phone-1");
    EXPECT_EQ(rig.sync->state().remoteDirectives.last().activityID, "audible-m1");
    ASSERT_EQ(rig.sync->state().outboxAudibles.size(), 1);
    // The number of head requests is taken before the call, so the check below proves that this
    // poll sent none. The callback has already run when the call returns, which is why nothing
    // waits for it.
    const qsizetype heads = rig.relay->requestsTo("/v1/head").size();
    int full = 0;
    rig.sync->pollHeadAndSyncIfNeeded([&] { ++full; });
    EXPECT_EQ(full, 1) << "what waits to go asks for a full sync at once";
    EXPECT_FALSE(rig.sync->checkingHead());
    EXPECT_EQ(rig.relay->requestsTo("/v1/head").size(), heads);
    const QString missionID = rig.sync->state().outboxAudibles.first().id;
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":8})"});
    // This reply echoes nothing. An "ok" alone acknowledges what the request carried, directives
    // and missions alike.
    EXPECT_TRUE(rig.syncOnce());
    const QJsonArray sentMissions = bodyOf(rig.relay->requestsTo("/v1/sync").last()).value("audibles").toArray();
    ASSERT_EQ(sentMissions.size(), 1) << "the done mission travels";
    EXPECT_EQ(sentMissions[0].toObject().value("id").toString(), missionID);
    EXPECT_FALSE(rig.sync->hasPendingOutbox());
}

TEST(DispatchSyncRequests, ACompressedReplyIsWholeThoughItsLengthIsTheCompressedOne) {
    RelayRig rig;
    // qCompress puts four bytes with the uncompressed length before its zlib stream. HTTP's
    // deflate is the stream alone, so those four are cut off.
    FakeRelayServer::Reply compressed{200, qCompress(R"({"ok":true,"seq":3})").mid(4)};  // a zlib stream
    compressed.encoding = "deflate";
    rig.relay->script("/v1/sync", compressed);
    // Qt unpacks the body while reading it, so the bytes read don't add up to the length in the
    // header. A check for cut-off replies that compared the two would turn this good reply down.
    EXPECT_TRUE(rig.syncOnce());
    EXPECT_EQ(rig.sync->state().sinceSeq, 3);
}

// Each row is one way for a sync to go wrong, run on a rig of its own. Whatever the failure, the
// break stays in the outbox, the sequence number stays 0 and the status line doesn't start with
// "Synced".
TEST(DispatchSyncRequests, StatusLineForEachFailureKeepsTheOutbox) {
    struct Case {
        const char *name;
        FakeRelayServer::Reply reply;
        // The exact status line. An empty text means that the wording isn't checked for this row,
        // only that it doesn't claim a sync.
        QString status;
    };
    FakeRelayServer elsewhere;  // a redirect's target must see nothing
    const QByteArray target = elsewhere.url().toString().toLatin1() + "/v1/sync";
    // Several bodies say "ok" on purpose, so that the status code or the cut alone must decide. In
    // "cut short" the JSON has 19 characters and 19 spaces follow: the first half is a complete
    // reply, and just the announced length of 38 tells that something is missing. Without a length
    // the end of the connection is the only end there is, so a document broken off in the middle
    // counts as cut, while a body that is no JSON from its start counts as a failed sync.
    const QList<Case> cases{
        {"ok false", {200, R"({"ok":false})"}, "Sync failed (HTTP 200)."},
        {"server error", {500, R"({"ok":true})"}, "Sync failed (HTTP 500)."},
        {"bad request", {400, R"({"ok":true})"}, "Sync failed (HTTP 400)."},
        {"proxy authentication", {407, R"({"ok":true})"}, "Sync failed (HTTP 407)."},
        {"garbage", {200, "<html>"}, "Sync failed (HTTP 200)."},
        {"timeout", {200, "{}", {}, false, true}, "No answer from the relay in time."},
        {"closed", {200, "{}", {}, false, false, true}, ""},
        // Cut off after the status line: half of a body whose first half reads as a reply.
        {"cut short",
         {200, R"({"ok":true,"seq":7})" + QByteArray(19, ' '), {}, false, false, false, false, true},
         "The relay's reply was cut off before its end."},
        {"closed after the headers",
         {200, "{", {}, false, false, false, false, true},
         "The relay's reply was cut off before its end."},
        // No length: only the close ends the body, and a close mid-document cut it.
        {"cut short, no length",
         {200, R"({"ok":true,"seq":7})", {}, false, false, false, false, true, {}, true},
         "The relay's reply was cut off before its end."},
        {"not JSON, no length",
         {200, "<html>", {}, false, false, false, false, false, {}, true},
         "Sync failed (HTTP 200)."},
        {"redirect", {302, "{}", target}, ""},
    };
    for (const Case &c : cases) {
        RelayRig rig;
        // One break in the outbox gives the failure something to lose. The rig is new for each
        // row, so neither a status line nor a sequence number is left over from the row before.
        rig.sync->recordBreakStarted(walk(), rig.clock.now(), rig.clock.now().addSecs(600), true);
        rig.relay->script("/v1/sync", c.reply);
        EXPECT_FALSE(rig.syncOnce()) << c.name;
        if (!c.status.isEmpty()) EXPECT_EQ(rig.sync->lastStatusMessage(), c.status) << c.name;
        EXPECT_FALSE(rig.sync->lastStatusMessage().startsWith("Synced")) << c.name;
        EXPECT_TRUE(rig.sync->hasPendingOutbox()) << c.name;
        EXPECT_EQ(rig.sync->state().sinceSeq, 0) << c.name;
    }
    // The redirect was not followed. Following it would have carried the token and the outbox to
    // an address the user didn't set.
    EXPECT_TRUE(elsewhere.requests.isEmpty());

    RelayRig refused;
    // The address is read before the server is destroyed, since afterwards there is nobody left to
    // ask for it. The request then meets a closed port, and the status line has to say something,
    // though its wording isn't fixed here.
    const QUrl gone = refused.relay->url();
    refused.relay.reset();  // nobody listens there any more
    refused.defaults.setString("syncURL", gone.toString());
    EXPECT_FALSE(refused.syncOnce());
    EXPECT_FALSE(refused.sync->lastStatusMessage().isEmpty());

    RelayRig none(false);
    EXPECT_FALSE(none.syncOnce());
    EXPECT_EQ(none.sync->lastStatusMessage(), "No sync URL or token configured yet.");
    EXPECT_FALSE(none.sync->lastStatusFailed()) << "nothing set up yet is no failure";
}

// A relay that turns the token away (401, 403) is remembered for that address
// and token until a request with them goes through; other failures say
// nothing of the token, and another token is not known to be refused.
TEST(DispatchSyncRequests, ATokenTheRelayTurnsAwayIsKnownUntilARequestWithItGoesThrough) {
    // The steps run in order on one client and build on each other: each row gives what is known
    // after all the steps up to it. Sync, head check and push share that knowledge, so a refusal
    // learned by one of them is lifted by the success of another.
    RelayRig rig;
    // What is remembered belongs to this pair of address and token. The same value is used for
    // asking after each step.
    const RelayCredentials creds = *rig.sync->resolvedCredentials();
    struct Step {
        const char *name;
        const char *path;
        int status;
        // The status code relayRefuses must give after the step, or nothing when the token isn't
        // known to be refused. The 500 after the 401 still expects 401, and the 403 then takes its
        // place.
        std::optional<int> refuses;
    };
    const Step steps[] = {
        {"a server error", "/v1/sync", 500, std::nullopt},
        {"unauthorized", "/v1/sync", 401, 401},
        {"a server error after it", "/v1/sync", 500, 401},
        {"a head check, forbidden", "/v1/head", 403, 403},
        {"a push taken", "/v1/push", 200, std::nullopt},
        {"a head check, unauthorized", "/v1/head", 401, 401},
        {"a sync taken", "/v1/sync", 200, std::nullopt},
    };
    for (const Step &s : steps) {
        // The body is the same good one in each step, so only the status code can make the
        // difference.
        rig.relay->script(s.path, {s.status, R"({"ok":true,"seq":0})"});
        if (QByteArray(s.path) == "/v1/sync") {
            // The result is left aside: several of these steps are meant to fail, and the test
            // looks at what was learned from them.
            rig.syncOnce();
        } else if (QByteArray(s.path) == "/v1/head") {
            rig.sync->pollHeadAndSyncIfNeeded([] {});
            ASSERT_TRUE(waitFor([&] { return !rig.sync->checkingHead(); })) << s.name;
        } else {
            std::optional<bool> pushed;
            rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool ok) { pushed = ok; });
            ASSERT_TRUE(waitFor([&] { return pushed.has_value(); })) << s.name;
        }
        EXPECT_EQ(rig.sync->relayRefuses(creds), s.refuses) << s.name;
        if (s.refuses) {
            // The same address with another token must not count as refused; otherwise a user who
            // enters a new token would still be told about the old one.
            EXPECT_FALSE(rig.sync->relayRefuses(RelayCredentials{creds.baseURL, "another", false})) << s.name;
        }
    }
}

// Two limits on one reply: the time it may take and the size it may have. Passing either ends the
// sync as failed and leaves the sequence number where it was.
TEST(DispatchSyncRequests, ATrickleEndsAtTheDeadlineAndAnOversizeReplyAtItsCap) {
    RelayRig rig;
    // The seventh field makes the server send the body byte by byte, one for each call of
    // trickleNext().
    rig.relay->script("/v1/sync", {200, QByteArray(R"({"ok":true,"seq":2})"), {}, false, false, false, true});
    std::optional<bool> done;
    rig.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { done = ok; });
    ASSERT_TRUE(waitFor([&] { return rig.relay->requests.size() == 1; }));
    rig.relay->trickleNext();
    // The deadline is 60 seconds after the start of the request. One byte has arrived by then, and
    // more keep coming, so the reply is not silent; it must end because of its age.
    rig.clock.advance(61);
    while (!done && rig.relay->trickleNext()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_FALSE(*done);
    EXPECT_EQ(rig.sync->lastStatusMessage(), "No answer from the relay in time.");
    EXPECT_EQ(rig.sync->state().sinceSeq, 0);

    // A reply past the cap: the status line says so and names the cap.
    const QByteArray oversize = R"({"ok":true,"seq":3,"pad":")" + QByteArray(2000, 'x') + "\"}";
    // The oversize body is well-formed and says "ok", so its size is the only reason to turn it
    // down. At over 2000 bytes it is past both caps, and the two caps together also check how the
    // text names a size: 64 as bytes, 1024 as 1 KiB.
    const struct {
        qint64 cap;
        QString status;
    } caps[] = {{64, "The relay's reply was larger than 64 bytes, the most a sync takes in."},
                {1024, "The relay's reply was larger than 1 KiB, the most a sync takes in."}};
    for (const auto &c : caps) {
        DispatchSyncSetup small = rig.setup();
        small.syncReplyCap = c.cap;
        // The former client is destroyed first. The assignment below builds the new one before it
        // lets go of the old, and without this line two clients would work on the same stores and
        // cache folder for a moment.
        rig.sync.reset();
        rig.sync = std::make_unique<DispatchSync>(small);
        rig.relay->script("/v1/sync", {200, oversize});
        EXPECT_FALSE(rig.syncOnce()) << c.cap;
        EXPECT_EQ(rig.sync->lastStatusMessage(), c.status);
        // The body names sequence 3. That it stays 0 shows that nothing of a reply past the cap is
        // read.
        EXPECT_EQ(rig.sync->state().sinceSeq, 0);
        EXPECT_TRUE(rig.sync->lastSyncFailed());
    }
}

// A sync that is stuck must not hold back the other traffic. The sync's reply comes a byte every
// two seconds up to the deadline, and in the middle of it a push and an exchange of the AI link
// each have to be answered.
TEST(DispatchSyncRequests, ASyncTrickledAByteEveryTwoSecondsEndsOnTimeAndHoldsNoPushBack) {
    RelayRig rig;
    // The AI link gets its own address, switch and token. The address is that of the same server,
    // so both links can be scripted and counted in one place.
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.secrets.values.insert("byoai.bearer_token.v1", "ai-token");
    DispatchSyncSetup slow = rig.setup();
    slow.syncSilenceMs = 600000;  // a byte every 2 s is never silence: only the deadline ends it
    rig.sync = std::make_unique<DispatchSync>(slow);
    // With the spaces the body is 219 bytes long, and the loop below sends 29 of them. The reply
    // can't come to its end before the deadline does.
    FakeRelayServer::Reply trickled{200, R"({"ok":true,"seq":2})" + QByteArray(200, ' ')};
    trickled.trickle = true;
    rig.relay->script("/v1/sync", trickled);
    rig.relay->script("/v1/push", {200, "{}"});
    const QJsonObject lockNow{
        {"id", "n1"}, {"title", "Out now"}, {"body", "Out."}, {"lock_now", true}, {"minutes", 10}};
    rig.relay->script("/api/v1/device/sync", {200, reply({{"ok", true}, {"seq", 1}, {"nudges", QJsonArray{lockNow}}})});
    // The nudge asks for a lock, so the exchange is given a catalog with an activity and the rule
    // for its category. The other mailbox tests script no nudge and pass an empty one.
    Catalog catalog;
    catalog.categories.insert("outdoors", CategoryRule{2, 4});
    catalog.activities = {walk()};

    std::optional<bool> synced;
    rig.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { synced = ok; });
    ASSERT_TRUE(waitFor([&] { return rig.relay->requestsTo("/v1/sync").size() == 1; }));
    // The loop runs 29 times, for 0, 2 and so on up to 56, and moves the time on by two seconds
    // each time, so 58 seconds have passed when it ends.
    for (int second = 0; second < 58; second += 2) {
        rig.relay->trickleNext();
        rig.scheduler.advance(2);
        QCoreApplication::processEvents();
        // The time has already been moved in this round, so the other requests start 32 seconds
        // into the sync, well before its deadline.
        if (second != 30) continue;
        // Halfway through the stuck sync: a phone push, and the AI link's lock-now, each answered at once.
        std::optional<bool> pushed;
        rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool ok) { pushed = ok; });
        ASSERT_TRUE(waitFor([&] { return pushed.has_value(); }));
        EXPECT_TRUE(*pushed);
        bool answered = false;
        std::optional<RelayClient::Lockout> lockout;
        rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, catalog, [&](std::optional<RelayClient::Lockout> l) {
            lockout = std::move(l);
            answered = true;
        });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        EXPECT_TRUE(lockout.has_value()) << "the lock-now nudge";
        // Both answers came while the sync was still under way. If it had ended meanwhile, they
        // would not show that the requests run beside each other.
        EXPECT_TRUE(rig.sync->syncing());
    }
    // 58 and 1.999 seconds make 59.999: one millisecond early, the sync must still be open. The
    // next step reaches 60 exactly, and the timer alone has to end it.
    rig.scheduler.advance(1.999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(synced.has_value()) << "ended before its deadline";
    rig.scheduler.advance(0.001);  // the deadline, with no byte after it
    ASSERT_TRUE(waitFor([&] { return synced.has_value(); }));
    EXPECT_FALSE(*synced);
    EXPECT_EQ(rig.sync->lastStatusMessage(), "No answer from the relay in time.");
    EXPECT_EQ(rig.sync->state().sinceSeq, 0);
}

// A push succeeds on a code from 200 to 299 with a whole reply. Other outcomes give false and a
// status line that names the code or says what has to be set up.
TEST(DispatchSyncPush, OutcomesAndTexts) {
    RelayRig rig;
    rig.relay->script("/v1/push", {200, "{}"});
    std::optional<bool> ok;
    rig.sync->sendPush(PhonePushAlert{"🚶 Walk", "10 min break started on the computer.", QString("wrenfield://open")},
                       [&](bool r) { ok = r; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    EXPECT_EQ(rig.sync->lastStatusMessage(), "Sent to your phone.");
    const QJsonObject body = bodyOf(rig.relay->requestsTo("/v1/push").first());
    // The sender is the name this client also uses as its device id when registering and as the
    // source of the breaks made here.
    EXPECT_EQ(body.value("sender").toString(), "wrenfield-mac");
    EXPECT_EQ(body.value("alert").toObject().value("route").toString(), "wrenfield://open");

    // A reply cut off after its status line delivered nothing for sure.
    rig.relay->script("/v1/push", {200, "{\"ok\":true}", {}, false, false, false, false, true});
    // The result of the push before has to be cleared. Otherwise the wait would end at once on the
    // old value, and the checks would look at the wrong push.
    ok.reset();
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool r) { ok = r; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    // The server did send 200 in its status line. For a reply that broke off, the text gives 0, so
    // it can't be read as a code that means success.
    EXPECT_EQ(rig.sync->lastStatusMessage(), "Couldn't reach phone sync (HTTP 0).");

    // The relay's own error, and one its gateway gives for it.
    for (const auto &[status, text] : {std::pair{500, "Couldn't reach phone sync (HTTP 500)."},
                                       std::pair{502, "Couldn't reach phone sync (HTTP 502)."}}) {
        rig.relay->script("/v1/push", {status, "{}"});
        ok.reset();
        rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool r) { ok = r; });
        ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
        EXPECT_FALSE(*ok);
        EXPECT_EQ(rig.sync->lastStatusMessage(), text);
    }

    rig.relay->script("/v1/push", {299, "{}"});  // the last success code
    ok.reset();
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool r) { ok = r; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);

    RelayRig none(false);
    ok.reset();
    none.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool r) { ok = r; });
    // Nothing waits here: without an address the callback runs inside the call, and the text tells
    // the user what to set up.
    EXPECT_EQ(ok, false);
    EXPECT_EQ(none.sync->lastStatusMessage(), "Set up sync in Settings › Schedule to ping your phone.");
}

// The relay can hand over the settings of the AI link, but only to a client that has no token yet.
// Each row gives what the relay sends and what is taken from it; a second sync then shows that
// nothing travels or changes again.
TEST(DispatchSyncAiLink, SettingsTravelOnlyWhenChangedAndARelayTokenNeverReplacesOne) {
    struct Case {
        const char *name;
        QString localToken;
        QJsonObject relayConfig;
        // What the client must hold after the sync. An empty worker means that none was stored,
        // and the switch is expected to be off unless the row says otherwise.
        QString wantToken;
        QString wantWorker;
        bool wantEnabled = false;
    };
    // In "adopted" the spaces around the token are cut off. In "kept" the local token stands, and
    // the worker and the switch sent with the other token are passed over too. The next two rows
    // take the token but not the address, one for being plain http and one for its host. A token
    // with a line break can't stand in an Authorization header, so that row takes nothing, not
    // even the switch.
    const QList<Case> cases{
        {"adopted",
         "",
         {{"bearerToken", " t-1 "}, {"workerURL", "https://relay.wrenfield.invalid/w"}, {"enabled", true}},
         "t-1",
         "https://relay.wrenfield.invalid/w",
         true},
        {"kept",
         "mine",
         {{"bearerToken", "theirs"}, {"workerURL", "https://relay.wrenfield.invalid/x"}, {"enabled", true}},
         "mine",
         ""},
        {"http worker", "", {{"bearerToken", "t-2"}, {"workerURL", "http://relay.wrenfield.invalid"}}, "t-2", ""},
        {"foreign host", "", {{"bearerToken", "t-3"}, {"workerURL", "https://evil.example"}}, "t-3", ""},
        {"CR LF token", "", {{"bearerToken", "a\r\nX: y"}, {"enabled", true}}, "", ""},
    };
    for (const Case &c : cases) {
        RelayRig rig;
        if (!c.localToken.isEmpty()) rig.secrets.values.insert("byoai.bearer_token.v1", c.localToken);
        rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", c.relayConfig}})});
        EXPECT_TRUE(rig.syncOnce()) << c.name;
        EXPECT_EQ(rig.sync->byoaiToken(), c.wantToken) << c.name;
        EXPECT_EQ(rig.defaults.string("byoai.worker_url.v1").valueOr(""), c.wantWorker) << c.name;
        EXPECT_EQ(rig.sync->byoaiEnabled(), c.wantEnabled) << c.name;
        const QJsonObject sent = bodyOf(rig.relay->requestsTo("/v1/sync").first());
        // The first request carries the settings just when there is a token to tell the relay
        // about. At that point the relay's own settings haven't been received yet.
        EXPECT_EQ(sent.contains("byoaiConfig"), !c.localToken.isEmpty()) << c.name;
        // Unchanged settings don't travel again, and the relay's sent again change nothing.
        rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", c.relayConfig}})});
        EXPECT_TRUE(rig.syncOnce()) << c.name;
        // Settings taken from the relay count as known to it, so they aren't sent back as if they
        // were a change made here.
        EXPECT_FALSE(bodyOf(rig.relay->requestsTo("/v1/sync").last()).contains("byoaiConfig")) << c.name;
        EXPECT_EQ(rig.sync->byoaiToken(), c.wantToken) << c.name << ", again";
    }
}

// A token the store would not keep (the user cancelled the keyring's prompt)
// is not written again by itself: not by the relay's replies, nor by the
// mailbox's registration, every sync pass; a write the user asks for goes.
TEST(DispatchSyncAiLink, ATokenTheStoreWouldNotKeepIsWrittenAgainOnlyWhenTheUserAsks) {
    // The counter of the store counts attempts, refused ones included. That makes it a count of
    // how often the user would have seen the keyring's prompt.
    RelayRig rig;
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.relay->script("/register", {500, "{}"});
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", QJsonObject{{"bearerToken", "t-1"}}}})});
    rig.secrets.values.insert("syncToken.host", rig.relay->url().host());  // only the AI token is written
    rig.secrets.refuseWrites = true;
    EXPECT_TRUE(rig.syncOnce());
    EXPECT_EQ(rig.secrets.writes, 1) << "the relay's token, tried once";
    // Both passes bring the occasion to write again: the relay's reply holds the token each time,
    // and the mailbox finds the AI link switched on without a token. Neither may lead to another
    // attempt.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(rig.syncOnce());
        ASSERT_TRUE(rig.mailboxOnce());
    }
    EXPECT_EQ(rig.secrets.writes, 1);
    // A registration ends in a token that has to be stored. While the store's refusal stands, the
    // mailbox therefore doesn't even start one.
    EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty());

    rig.make();  // a restart: the refusal stands
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(rig.syncOnce());
        ASSERT_TRUE(rig.mailboxOnce());
    }
    EXPECT_EQ(rig.secrets.writes, 1) << "asked again after a restart";
    EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty());

    std::optional<bool> kept;
    rig.sync->setByoaiToken("typed-token", [&](bool ok) { kept = ok; });  // the user's own
    ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
    // The store still refuses, and the attempt is made all the same, because the user asked for
    // it. The mailbox exchange after it adds no attempt of its own.
    EXPECT_EQ(rig.secrets.writes, 2);
    ASSERT_TRUE(rig.mailboxOnce());
    EXPECT_EQ(rig.secrets.writes, 2);
}

// While a write waits for its answer (the keyring's prompt is open), nothing
// else is written by itself: neither the relay's token nor a registration's,
// so one cancel is never followed by another prompt.
TEST(DispatchSyncAiLink, AWriteUnderWayHoldsTheWritesNobodyAskedFor) {
    // The store accepts the first write but holds its answer. During that time a sync offers a
    // token and the mailbox could register, and both must leave the store alone and still come to
    // their end.
    RelayRig rig;
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.relay->script("/register", {500, "{}"});
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", QJsonObject{{"bearerToken", "t-1"}}}})});
    rig.secrets.values.insert("syncToken.host", rig.relay->url().host());
    rig.secrets.holdWrites = true;
    std::optional<bool> kept;
    rig.sync->setByoaiToken("typed-token", [&](bool ok) { kept = ok; });  // "Copy AI Setup Prompt"
    // The sync succeeds although the token in its reply isn't taken: the held write concerns the
    // AI link's settings, not the exchange with the relay.
    EXPECT_TRUE(rig.syncOnce());
    ASSERT_TRUE(rig.mailboxOnce());
    EXPECT_EQ(rig.secrets.writes, 1) << "a second write queued behind the open prompt";
    EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty());

    rig.secrets.refuseWrites = true;  // Cancel
    // Refusal is switched on before the held write is answered, so this answer is the cancel. The
    // callback has run when the call returns.
    rig.secrets.answerWrites();
    EXPECT_EQ(kept, false);
    EXPECT_TRUE(rig.syncOnce());
    ASSERT_TRUE(rig.mailboxOnce());
    // The count is still 1 after another sync and mailbox pass: the cancel settles the matter in
    // the same way as a write refused at once.
    EXPECT_EQ(rig.secrets.writes, 1);
}

// A registration reports a token only when that token is stored. The parts below go through a
// worker that gives one, a worker that fails with and without a token already held, addresses no
// request goes to, and a store that refuses.
TEST(DispatchSyncAiLink, RegistrationStoresTheWorkersTokenOrAnOfflineOneAndFailsWhenTheStoreCant) {
    RelayRig rig;
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.relay->script("/register", {200, R"({"token":"worker-token-123456"})"});
    std::optional<DispatchSync::Registration> got;
    rig.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->token, "worker-token-123456");
    EXPECT_EQ(rig.sync->byoaiToken(), "worker-token-123456");
    // The status line shows only the first twelve characters of the token, here "worker-token",
    // and an ellipsis.
    EXPECT_EQ(rig.sync->lastStatusMessage(), "Connected AI Sync (worker-token…)");
    const auto req = rig.relay->requestsTo("/register").first();
    const QJsonObject body = bodyOf(req);
    EXPECT_EQ(body.value("deviceId").toString(), "wrenfield-mac");
    EXPECT_EQ(body.value("app").toString(), "mac");
    // There was no token to hand over, so the key is left out. The part with the kept token below
    // shows the request in which it is present.
    EXPECT_FALSE(body.contains("existingToken"));

    // Unreachable or unusable: an offline token, once, and the offline text even with a kept token.
    RelayRig offline;
    offline.defaults.setString("byoai.worker_url.v1", offline.relay->url().toString());
    offline.relay->script("/register", {500, "{}"});
    got.reset();
    offline.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    // Checked before the token is read, because reading an empty optional is undefined.
    ASSERT_TRUE(got->token);
    EXPECT_EQ(got->token->size(), 57);
    EXPECT_EQ(offline.sync->byoaiToken(), *got->token);
    const QString first = *got->token;
    got.reset();
    // Asking again must not make a second offline token. The first one is sent with the request as
    // a bearer token and comes back as the result, so a prompt already given to an AI stays valid.
    offline.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->token, first);
    EXPECT_EQ(offline.relay->requestsTo("/register").last().headers.value("authorization"),
              "Bearer " + first.toLatin1());
    EXPECT_EQ(offline.sync->lastStatusMessage(),
              "Saved offline AI token — will connect when cloud relay is reachable.");

    // A token kept from before goes to the worker, and stays when the worker can't be reached.
    RelayRig keeping;
    keeping.defaults.setString("byoai.worker_url.v1", keeping.relay->url().toString());
    keeping.secrets.values.insert("byoai.bearer_token.v1", "kept-token");
    keeping.relay->script("/register", {500, "{}"});
    got.reset();
    keeping.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->token, "kept-token");
    // The token was read from the store, so writing it there again would only bring up the
    // keyring's prompt for nothing.
    EXPECT_EQ(keeping.secrets.writes, 0) << "a kept token is not asked to be kept again";
    EXPECT_EQ(bodyOf(keeping.relay->requestsTo("/register").first()).value("existingToken").toString(), "kept-token");
    EXPECT_EQ(keeping.sync->lastStatusMessage(),
              "Saved offline AI token — will connect when cloud relay is reachable.");

    // A worker no token may go to, or no address at all: answered at once, nothing sent.
    struct Unsent {
        const char *worker;
        bool wantToken;
    };
    // The first address has a scheme and a host but is plain http: a token is made for later, and
    // none is sent. The second has no scheme and so is no address at all, and the registration
    // ends without a token.
    for (const Unsent &u : {Unsent{"http://worker.example.invalid", true}, Unsent{"worker.example.invalid", false}}) {
        RelayRig unsent;
        unsent.defaults.setString("byoai.worker_url.v1", u.worker);
        got.reset();
        unsent.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
        // There is no wait before this check. With no request to make, the callback has to run
        // inside the call.
        ASSERT_TRUE(got.has_value()) << u.worker;
        EXPECT_EQ(got->token.has_value(), u.wantToken) << u.worker;
        EXPECT_TRUE(unsent.relay->requests.isEmpty()) << u.worker;
    }

    RelayRig refusing;
    refusing.defaults.setString("byoai.worker_url.v1", refusing.relay->url().toString());
    refusing.relay->script("/register", {200, R"({"token":"worker-token"})"});
    refusing.secrets.refuseWrites = true;
    got.reset();
    // The worker does its part and answers with a token. It is the store that fails, and the
    // result has to follow the store.
    refusing.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_FALSE(got->token) << "success without a stored token would make the mailbox register for ever";
    EXPECT_EQ(refusing.sync->lastStatusMessage(), "Couldn't keep the AI token: memory");

    // Two tokens made one after the other differ; devices must not end up with the same one.
    EXPECT_NE(DispatchSync::generateOfflineBYOAIToken(), DispatchSync::generateOfflineBYOAIToken());
}

// The first argument of the rig sets up a relay address and token, the second says whether the
// store has loaded. Here there is an address but the tokens aren't known yet, so a sync, a head
// check and a registration must all stay at home.
TEST(DispatchSyncAiLink, NothingTokenBearingLeavesBeforeTheStoreHasLoaded) {
    RelayRig rig(true, false);
    EXPECT_FALSE(rig.syncOnce());
    rig.sync->pollHeadAndSyncIfNeeded([] {});
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.relay->script("/register", {200, R"({"token":"w"})"});
    std::optional<DispatchSync::Registration> got;
    rig.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
    // Gives a request sent by mistake the chance to reach the server before the list is found
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.relay->requests.isEmpty());
    rig.secrets.becomeReady();
    // The registration was not dropped but put off: it goes by itself once the store has loaded,
    // and the caller gets its answer then.
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->token, "w");

    // The token is in the store from the start. Until the load it reads as empty, so an empty
    // token doesn't mean that there is none.
    RelayRig unread(false, false);
    unread.secrets.values.insert("byoai.bearer_token.v1", "ai-1");
    EXPECT_TRUE(unread.sync->byoaiToken().isEmpty()) << "read before the store has loaded";
    unread.secrets.becomeReady();
    EXPECT_EQ(unread.sync->byoaiToken(), "ai-1");
}

// Asking the store can bring up the keyring's prompt, so a user who has set up nothing must not
// cause it. The test goes through sync, head check, push, mailbox and worker address and then
// counts the asks.
TEST(DispatchSyncSecrets, WithoutAnAddressOrALegacyTokenTheStoreIsNeverAskedFor) {
    RelayRig rig(false, /*storeLoaded=*/false);
    EXPECT_FALSE(rig.syncOnce());
    EXPECT_EQ(rig.sync->lastStatusMessage(), "No sync URL or token configured yet.");
    rig.sync->pollHeadAndSyncIfNeeded([] {});
    std::optional<bool> pushed;
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool ok) { pushed = ok; });
    EXPECT_EQ(pushed, false);
    // Two optionals in one: the outer is filled when the callback runs, the inner is the lockout
    // it brings, which may be absent.
    std::optional<std::optional<RelayClient::Lockout>> mailbox;
    rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, Catalog{},
                               [&](std::optional<RelayClient::Lockout> l) { mailbox = l; });
    EXPECT_TRUE(mailbox.has_value()) << "the AI link is off";
    EXPECT_EQ(rig.sync->byoaiWorkerURL(), rig.sync->defaultWorkerURL());
    EXPECT_EQ(rig.secrets.loadAsks, 0);

    // A token left in the defaults store is the one reason to ask at start.
    for (const char *legacy : {"syncToken", "byoai.bearer_token.v1"}) {
        // The rig has already built a client before the token is put into the defaults, and that
        // client had no reason to ask. make() builds the one that finds the token, so the single
        // ask counted is its own.
        RelayRig moving(false, false);
        moving.defaults.setString(legacy, "left-behind");
        moving.make();
        EXPECT_EQ(moving.secrets.loadAsks, 1) << legacy;
        int changes = 0;
        // Connected after make(), since the signal belongs to the client that exists now.
        QObject::connect(moving.sync.get(), &DispatchSync::changed, [&] { ++changes; });
        moving.secrets.becomeReady();
        // The move is complete when the store holds the token and the defaults no longer do. The
        // pair of checks would catch a copy left behind as well as a token lost on the way.
        EXPECT_EQ(moving.secrets.values.value(legacy), "left-behind") << legacy;
        EXPECT_FALSE(moving.defaults.contains(legacy)) << legacy;
        EXPECT_GT(changes, 0) << legacy << ": the move is said";
    }
    // A client closed before the store has loaded moves nothing and is not called back.
    RelayRig closed(false, false);
    closed.defaults.setString("syncToken", "left-behind");
    closed.make();
    // The client is gone before the store answers. The token must still be in the defaults
    // afterwards, ready for the next start.
    closed.sync.reset();
    closed.secrets.becomeReady();
    EXPECT_EQ(closed.defaults.string("syncToken").valueOr(""), "left-behind");
}

// Requests that meet a store still loading are kept, not lost. The sync reports false for this
// round and runs again later, while the push keeps its callback open until it has really been
// sent.
TEST(DispatchSyncSecrets, WithAnAddressASyncAndAPushGoOnceTheStoreHasLoaded) {
    RelayRig rig(true, /*storeLoaded=*/false);
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":4})"});
    rig.relay->script("/v1/push", {200, "{}"});
    int changes = 0;
    QObject::connect(rig.sync.get(), &DispatchSync::changed, [&] { ++changes; });
    EXPECT_FALSE(rig.syncOnce()) << "this round can't know the token";
    std::optional<bool> pushed;
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool ok) { pushed = ok; });
    EXPECT_FALSE(pushed.has_value()) << "the push waits for the token";
    EXPECT_EQ(rig.sync->lastStatusMessage(), "") << "no claim that nothing is configured";
    rig.secrets.becomeReady();
    // Waits for both, since the two requests go out independently and either may be answered
    // first.
    ASSERT_TRUE(waitFor([&] { return pushed.has_value() && rig.sync->state().sinceSeq == 4; }));
    EXPECT_TRUE(*pushed);
    ASSERT_EQ(rig.relay->requestsTo("/v1/sync").size(), 1) << "the sync ran again by itself";
    EXPECT_EQ(rig.relay->requestsTo("/v1/sync").first().headers.value("authorization"), "Bearer relay-token");
    EXPECT_GT(changes, 0);
}

// A head check asked for before the load isn't made up for afterwards. The signal has to come all
// the same, because whoever shows the tokens would otherwise go on showing them as missing.
TEST(DispatchSyncSecrets, TheStoresLoadIsHeardThoughNoRequestWaitsForIt) {
    RelayRig rig(true, /*storeLoaded=*/false);
    rig.sync->pollHeadAndSyncIfNeeded([] {});
    int changes = 0;
    QObject::connect(rig.sync.get(), &DispatchSync::changed, [&] { ++changes; });
    rig.secrets.becomeReady();
    EXPECT_EQ(changes, 1) << "the tokens are known now";
    EXPECT_TRUE(rig.relay->requests.isEmpty());
}

// A locked keyring differs from one still loading: it has answered, but can't be read. A token may
// be in it, so the client must not treat the AI link as having none and register or make a new
// one.
TEST(DispatchSyncSecrets, ALockedKeyringIsSaidKeepsWhatWasThereRegistersNothingAndIsAskedAgain) {
    RelayRig rig(true, /*storeLoaded=*/false);
    // This value lies behind the lock. It is what an offline token or a registration would
    // overwrite.
    rig.secrets.values.insert("byoai.bearer_token.v1", "ai-token");
    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    // The replies are all good ones. A request that went out by mistake would succeed and show up
    // in the list or in the store.
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":4})"});
    rig.relay->script("/api/v1/device/sync", {200, R"({"ok":true,"seq":1})"});
    rig.relay->script("/register", {200, R"({"token":"new-token"})"});
    rig.secrets.lock();

    // The wait inside matters for the passes below: each mailbox exchange has to be answered even
    // while the keyring is locked, or the caller would hang.
    auto mailbox = [&] {
        std::optional<std::optional<RelayClient::Lockout>> got;
        rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, Catalog{}, [&](auto l) { got = l; });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
    };
    for (int pass = 0; pass < 3; ++pass) {
        // The number of asks is taken before each request, since a fixed total would depend on how
        // many the start itself makes. It is enough that each request adds at least one.
        int asks = rig.secrets.loadAsks;
        EXPECT_FALSE(rig.syncOnce()) << pass;
        EXPECT_GT(rig.secrets.loadAsks, asks) << pass << ": the sync asks the keyring again";
        asks = rig.secrets.loadAsks;
        mailbox();
        EXPECT_GT(rig.secrets.loadAsks, asks) << pass << ": the mailbox asks the keyring again";
    }
    const QString locked = "The keyring is locked: sync waits until it is unlocked.";
    EXPECT_EQ(rig.sync->lastStatusMessage(), locked);
    std::optional<bool> pushed;
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt}, [&](bool ok) { pushed = ok; });
    // The push in the test with a loading store waited. Here it is answered inside the call, as
    // nobody can say when the keyring will be unlocked.
    EXPECT_EQ(pushed, false) << "a push doesn't wait for the keyring";
    EXPECT_TRUE(rig.relay->requests.isEmpty()) << "nothing went out: no sync, no registration, no push";
    EXPECT_EQ(rig.secrets.writes, 0) << "no offline token was made over the one that is there";

    rig.secrets.becomeReady();
    // No new sync is asked for. Unlocking alone sets the waiting round going.
    ASSERT_TRUE(waitFor([&] { return rig.sync->state().sinceSeq == 4; })) << "the round that met the lock runs";
    mailbox();
    EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty());
    // One exchange, the one asked for after the unlocking: those of the three locked passes were
    // answered and left nothing behind to send.
    ASSERT_EQ(rig.relay->requestsTo("/api/v1/device/sync").size(), 1);
    EXPECT_EQ(rig.relay->requestsTo("/api/v1/device/sync").first().headers.value("authorization"), "Bearer ai-token");
    EXPECT_EQ(rig.secrets.values.value("byoai.bearer_token.v1"), "ai-token");
}

// A start asks the store at most once by itself (a token left in the
// defaults by an older version, moved in): after that write is refused, the
// other token is not moved, nothing is registered or taken from the relay,
// and a restart asks nothing at all; the relay goes on with the token as the
// defaults hold it. Once the user's own write is kept, the next start moves it.
TEST(DispatchSyncSecrets, AStartAsksTheStoreOnceAndAfterARefusalNotAgainUntilTheUserActs) {
    // The rig starts without an address, and the settings are put in by hand so that both tokens
    // lie in the defaults, where the next client finds them.
    RelayRig rig(false);
    rig.defaults.setString("syncURL", rig.relay->url().toString());
    rig.defaults.setString("syncToken", "legacy-relay");
    rig.defaults.setString("byoai.bearer_token.v1", "legacy-ai");
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.relay->script("/register", {500, "{}"});
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", QJsonObject{{"bearerToken", "t-1"}}}})});
    rig.secrets.refuseWrites = true;
    // One start is a new client, a sync and a mailbox exchange: the points at which the client
    // could come to write by itself. Each start must leave the count of writes as the checks below
    // give it.
    auto start = [&rig] {
        rig.make();
        EXPECT_TRUE(rig.syncOnce());
        EXPECT_TRUE(rig.mailboxOnce());
    };
    start();
    EXPECT_EQ(rig.secrets.writes, 1) << "the first start";
    start();
    EXPECT_EQ(rig.secrets.writes, 1) << "a restart";
    // The token is still in use although the store refused it. It is read from the defaults, and a
    // refusal therefore costs the user no sync.
    EXPECT_EQ(rig.relay->requestsTo("/v1/sync").last().headers.value("authorization"), "Bearer legacy-relay");
    EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty());
    EXPECT_TRUE(rig.defaults.contains("syncToken") && rig.defaults.contains("byoai.bearer_token.v1"));

    rig.secrets.refuseWrites = false;
    // The store would take the token now, but the client can't know that without asking, and
    // asking is what the refusal forbids.
    start();
    EXPECT_EQ(rig.secrets.writes, 1) << "a keyring that would take writes now is still not asked by itself";
    std::optional<bool> kept;
    rig.sync->setByoaiToken("typed-token", [&](bool ok) { kept = ok; });  // the user acts for the AI link
    EXPECT_EQ(kept, true);
    // Once the user's token is stored, the old copy has to go. If it stayed, a later start would
    // find it and take it for one still to be moved.
    EXPECT_FALSE(rig.defaults.contains("byoai.bearer_token.v1")) << "the user's token stands over the old one";
    EXPECT_EQ(rig.secrets.values.value("byoai.bearer_token.v1"), "typed-token");
    start();
    // The user's write was the second attempt, and the start adds none. Keeping the AI token lifts
    // the refusal for that token alone.
    EXPECT_EQ(rig.secrets.writes, 2) << "the sync token's own refusal still stands";
    EXPECT_EQ(rig.relay->requestsTo("/v1/sync").last().headers.value("authorization"), "Bearer legacy-relay");
    kept.reset();
    // The value is the same as the one in the defaults. It is written nonetheless, because the
    // user asked, and that moves the token where the start no longer would.
    rig.sync->credentials().setTokenSetting("legacy-relay", [&](bool ok) { kept = ok; });  // and for the relay
    EXPECT_EQ(kept, true);
    EXPECT_EQ(rig.secrets.values.value("syncToken"), "legacy-relay");
    EXPECT_FALSE(rig.defaults.contains("syncToken"));
}

// Both tokens an older version left in the defaults: the start moves the sync
// token and, once the keyring has kept it, the AI-link token after it, as one
// step: after a cancel neither is asked for again by itself and both stand as
// not kept. While the keyring's prompt is open, and after a cancel, the AI
// link goes on with the token of before: nothing registers or makes one over
// it, and the defaults copy stays until the keyring holds it. The user's AI
// Sync switch asks the keyring to take it, whichever token's write was cancelled.
TEST(DispatchSyncSecrets, BothLegacyTokensMoveOneAfterTheOtherAndTheAiTokenIsNeverReplaced) {
    // The account names serve as the keys in both places, the defaults and the store, so one name
    // is enough to look for a token in either.
    const QString syncAccount = RelayCredentialResolver::tokenAccount();
    const QString aiAccount = DispatchSync::byoaiTokenAccount();
    struct Row {
        const char *name;
        int refused;  // which write the user cancels: 0 none, 1 the sync token's, 2 the AI token's
    };
    for (const Row row : {Row{"both kept", 0}, Row{"sync token's cancelled", 1}, Row{"AI token's cancelled", 2}}) {
        SCOPED_TRACE(row.name);
        RelayRig rig(false);
        rig.defaults.setString("syncURL", rig.relay->url().toString());
        rig.defaults.setString(syncAccount, "legacy-relay");
        // The spaces show which copy is looked at. The store and the requests get the token
        // without them, while the copy in the defaults must stay exactly as it was until it is
        // removed.
        rig.defaults.setString(aiAccount, " legacy-ai ");
        rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
        rig.defaults.setBool("byoai.enabled.v1", true);
        // The host is bound already: only the two tokens are written.
        rig.secrets.values.insert(RelayCredentialResolver::hostAccount(), rig.relay->url().host());
        rig.relay->script("/register", {200, R"({"token":"registered"})"});
        rig.relay->script("/api/v1/device/sync", {200, R"({"ok":true,"seq":1})"});
        rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"byoaiConfig", QJsonObject{{"bearerToken", "t-1"}}}})});
        // A mailbox pass, a sync and the setup prompt.
        auto aiPasses = [&rig](const char *when) {
            // An ASSERT that fails here leaves only this lambda, not the test, so the text given
            // with each check tells at which point of the test it happened.
            ASSERT_TRUE(rig.mailboxOnce()) << when;
            EXPECT_TRUE(rig.syncOnce()) << when;
            EXPECT_TRUE(rig.sync->buildBYOAISetupPrompt().contains("Bearer legacy-ai`")) << when;
            EXPECT_TRUE(rig.relay->requestsTo("/register").isEmpty()) << when;
            ASSERT_FALSE(rig.relay->requestsTo("/api/v1/device/sync").isEmpty()) << when;
            EXPECT_EQ(rig.relay->requestsTo("/api/v1/device/sync").last().headers.value("authorization").toStdString(),
                      "Bearer legacy-ai")
                << when;
        };
        // Has to come before make(), because the new client starts its first write while it is
        // being built.
        rig.secrets.holdWrites = true;
        rig.make();
        // Takes the state at the moment of each signal. If the signal came before the refusal was
        // recorded, or not at all, this would keep an outdated value and the check further down
        // would fail.
        bool aiHeard = false;  // what the tabs last heard of the AI token
        QObject::connect(rig.sync.get(), &DispatchSync::changed,
                         [&] { aiHeard = rig.sync->credentials().writes().refused(aiAccount); });
        ASSERT_EQ(rig.secrets.writes, 1) << "the sync token's write, its prompt open";
        aiPasses("while the prompt is open");
        EXPECT_EQ(rig.secrets.writes, 1) << "no token made or taken from the relay meanwhile";

        // Two answers are given one after the other, and refusal is set anew for each. For row 1
        // the first is a cancel, so no second write follows and the second call has nothing to
        // answer. For row 2 the sync token is kept and the AI token's write cancelled. For row 0
        // both are kept, which makes two writes.
        rig.secrets.refuseWrites = row.refused == 1;
        rig.secrets.answerWrites();
        EXPECT_EQ(rig.secrets.writes, row.refused == 1 ? 1 : 2) << "the AI token follows a kept sync token";
        rig.secrets.refuseWrites = row.refused == 2;
        rig.secrets.answerWrites();
        rig.secrets.holdWrites = false;
        EXPECT_EQ(aiHeard, row.refused != 0) << "the tabs are told";
        // The base for the later counts: a restart must add nothing to it, and the user's own
        // request exactly one.
        const int writes = rig.secrets.writes;
        aiPasses("after the answers");

        rig.make();  // a restart over the same stores
        aiPasses("after a restart");
        EXPECT_EQ(rig.secrets.writes, writes) << "nothing asks the keyring by itself";
        EXPECT_EQ(rig.defaults.contains(syncAccount), row.refused == 1);
        EXPECT_EQ(rig.secrets.values.value(syncAccount).toStdString(), row.refused == 1 ? "" : "legacy-relay");
        // Refers into the client built by the restart above and stays valid to the end of the row,
        // because no other client is built in it.
        const SecretWrites &writesOf = rig.sync->credentials().writes();
        EXPECT_EQ(writesOf.refused(syncAccount), row.refused == 1);
        // In row 1 the AI token's write was never tried. It counts as refused anyway, since
        // otherwise the next start would ask for it right after the user had cancelled.
        EXPECT_EQ(writesOf.refused(aiAccount), row.refused != 0) << "the AI token is not kept either";
        if (row.refused == 0) {
            EXPECT_EQ(rig.secrets.values.value(aiAccount).toStdString(), "legacy-ai");
            EXPECT_FALSE(rig.defaults.contains(aiAccount));
        } else {
            EXPECT_FALSE(rig.secrets.values.contains(aiAccount));
            // The copy still has its spaces: it wasn't rewritten, only read.
            EXPECT_EQ(rig.defaults.string(aiAccount).valueOr(""), " legacy-ai ") << "kept until the keyring holds it";
        }
        if (row.refused != 0) {
            // The user's AI Sync switch, the worker out of reach: the token held is asked to be kept again.
            rig.relay->script("/register", {503, "{}"});
            rig.secrets.refuseWrites = false;  // this time the user lets the keyring keep it
            std::optional<DispatchSync::Registration> got;
            // The worker answers 503, so no new token can come from it. What is stored is the
            // token held so far, which shows that the switch takes up a refused write again even
            // without a worker.
            rig.sync->registerBYOAI([&](const DispatchSync::Registration &r) { got = r; });
            ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
            EXPECT_EQ(got->token, "legacy-ai");
            EXPECT_EQ(rig.secrets.writes, writes + 1);
            EXPECT_EQ(rig.secrets.values.value(aiAccount).toStdString(), "legacy-ai");
            EXPECT_FALSE(rig.defaults.contains(aiAccount));
            EXPECT_FALSE(writesOf.refused(aiAccount)) << "the refusal is taken back";
            // Only the AI token's refusal is lifted. In row 1 the sync token stays in the
            // defaults, because the user hasn't acted for the relay.
            EXPECT_EQ(writesOf.refused(syncAccount), row.refused == 1) << "the sync token's stands";
            EXPECT_EQ(rig.defaults.contains(syncAccount), row.refused == 1);
        }
    }
}

// A start moves no token left in the defaults over one the store holds (the
// copy goes), and none beside a write of the user's that waited for the
// store's load: that one goes alone, and the left token waits for a start.
TEST(DispatchSyncSecrets, AStartMovesNoLeftTokenOverAStoredOneNorBesideTheUsersWrite) {
    const QString aiAccount = DispatchSync::byoaiTokenAccount();
    {
        RelayRig rig;
        // Both places hold a token, and they differ. The one in the store wins without a write,
        // and the copy is removed so that it can't come up again.
        rig.secrets.values.insert(aiAccount, "kept-ai");
        rig.defaults.setString(aiAccount, "left-ai");
        rig.make();
        EXPECT_EQ(rig.secrets.writes, 0);
        EXPECT_EQ(rig.secrets.values.value(aiAccount), "kept-ai");
        EXPECT_FALSE(rig.defaults.contains(aiAccount));
    }
    RelayRig rig(false, /*storeLoaded=*/false);
    rig.defaults.setString("syncToken", "left-relay");
    rig.make();
    std::optional<bool> kept;
    // The store hasn't loaded, so this write waits. When the load is in, it meets the token the
    // start would like to move, and only one of the two may go to the store.
    rig.sync->setByoaiToken("typed-ai", [&](bool ok) { kept = ok; });
    rig.secrets.becomeReady();
    EXPECT_EQ(kept, true);
    EXPECT_EQ(rig.secrets.writes, 1) << "the user's write alone";
    EXPECT_EQ(rig.defaults.string("syncToken").valueOr(""), "left-relay");
    // Put off is not refused. With a refusal recorded here, the next start would leave the token
    // where it is.
    EXPECT_FALSE(rig.sync->credentials().writes().refused("syncToken"));
    rig.make();
    EXPECT_EQ(rig.secrets.values.value("syncToken"), "left-relay") << "moved at the next start";
    EXPECT_FALSE(rig.defaults.contains("syncToken"));
}

// Decides whether a worker address sent by the relay may be taken. It has to be https, and its
// host has to be that of the sync address, of the worker in use or of the default relay.
TEST(DispatchSyncAiLink, TrustedWorkerAddresses) {
    struct Case {
        const char *candidate;
        std::optional<QString> base;
        bool trusted;
    };
    // Only hosts are compared: capital letters, a path, a query and the port 8443 make no
    // difference. The first row has the right host and fails on plain http alone; the last is no
    // address.
    for (const Case &c :
         {Case{"http://relay.wrenfield.invalid", std::nullopt, false},
          Case{"https://RELAY.wrenfield.invalid/any?x=1", std::nullopt, true},
          Case{"https://Sync.Example.test:8443/w", QString("https://sync.example.test"), true},
          Case{"https://other.example", QString("https://sync.example.test"), false},
          Case{"https://current.example/w", std::nullopt, true}, Case{"not a url", std::nullopt, false}})
        EXPECT_EQ(DispatchSync::isTrustedWorkerURL(c.candidate, c.base, "https://current.example",
                                                   "https://relay.wrenfield.invalid"),
                  c.trusted)
            << c.candidate;
    // An address of 2048 characters is the longest taken.
    QString longest = "https://relay.wrenfield.invalid/";
    // The start of the address has 32 characters, so 2016 are added to reach 2048. One more makes
    // 2049, which is refused although scheme and host are unchanged.
    longest += QString(2048 - longest.size(), QLatin1Char('a'));
    for (const auto &[candidate, trusted] : {std::pair{longest, true}, std::pair{longest + "a", false}})
        EXPECT_EQ(DispatchSync::isTrustedWorkerURL(candidate, std::nullopt, "", "https://relay.wrenfield.invalid"),
                  trusted)
            << candidate.size();
}

// A title needs one "#", then a space and some text; spaces before the "#" are allowed.
TEST(DispatchSyncBrief, TitleLines) {
    struct Case {
        std::optional<QString> markdown;
        std::optional<QString> title;
    };
    // Headings with nothing behind the "#" are passed over, so "#\n# \n# Later" gives "Later", and
    // a "##" line is no title. Spaces and tabs around the text are cut off, but lines end at "\n"
    // alone, so the carriage return of a "\r\n" stays in the title.
    for (const Case &c : {Case{std::nullopt, std::nullopt}, Case{QString("#   Plan  \t\nx"), QString("Plan")},
                          Case{QString("#\n# \n# Later"), QString("Later")}, Case{QString("## Sub\n"), std::nullopt},
                          Case{QString("  # Indented\r\n"), QString("Indented\r")}})
        EXPECT_EQ(DispatchSync::extractBriefTitle(c.markdown), c.title) << c.markdown.value_or("(none)").toStdString();
}

// The relay may send one id twice in a reply. The last copy counts and keeps the place it has in
// the reply, so a, b, a becomes b, a with the second headline. Missions follow the same rule as
// breaks.
TEST(DispatchSyncShared, ARepeatedIdInOneReplyKeepsItsLastCopyWhereThatStands) {
    RelayRig rig;
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":2,"directives":[
        {"id":"a","headline":"First","startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z"},
        {"id":"b","headline":"Other","startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:10:00Z"},
        {"id":"a","headline":"Second","startedAt":"2026-03-02T10:00:00Z","endsAt":"2026-03-02T10:20:00Z"}],
        "audibles":[{"id":"m","headline":"Old"},{"id":"n","headline":"Other"},{"id":"m","headline":"New"}]})"});
    ASSERT_TRUE(rig.syncOnce());
    // All the breaks start at the same time, so their order here can only come from their places
    // in the reply.
    const SyncCacheState &s = rig.sync->state();
    ASSERT_EQ(s.remoteDirectives.size(), 2);
    EXPECT_EQ(s.remoteDirectives[0].id, "b");
    EXPECT_EQ(s.remoteDirectives[1].headline, "Second");
    ASSERT_EQ(s.audibles.size(), 2);
    EXPECT_EQ(s.audibles[0].id, "n");
    EXPECT_EQ(s.audibles[1].headline, "New");
}

// Follows one break from its recording through the request to the list the controller reads. The
// texts all differ, so two fields that had been swapped on the way would show.
TEST(DispatchSyncShared, ABreakMadeHereTravelsAndReadsBackWithEachTextInItsOwnField) {
    RelayRig rig;
    const QDateTime start = rig.clock.now();
    rig.sync->recordBreakStarted(walk(), start, start.addSecs(600), true);
    // Finished before the first sync, so one directive carries both the start and the outcome. The
    // break was planned for 600 seconds and ends after 300, and the end sent and read back is the
    // real one.
    rig.sync->recordBreakFinished(walk(), false, QString("Rain"), 3, start.addSecs(300));
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":1})"});
    ASSERT_TRUE(rig.syncOnce());
    const QJsonArray sent = bodyOf(rig.relay->requestsTo("/v1/sync").first()).value("directives").toArray();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject d = sent[0].toObject();
    EXPECT_EQ(d.value("headline").toString(), "Walk");
    EXPECT_EQ(d.value("subline").toString(), "Around the block.");
    EXPECT_EQ(d.value("emoji").toString(), "🚶");
    EXPECT_EQ(d.value("activityID").toString(), "walk");
    EXPECT_EQ(d.value("kind").toString(), "mission");

    // The controller's reading of the same break.
    const QList<RelayClient::SharedBreak> shared = rig.sync->remoteDirectives();
    ASSERT_EQ(shared.size(), 1);
    const RelayClient::SharedBreak &b = shared[0];
    EXPECT_EQ(b.id, d.value("id").toString());
    EXPECT_EQ(b.headline, "Walk");
    EXPECT_EQ(b.subline, "Around the block.");
    EXPECT_EQ(b.emoji, "🚶");
    // The test fixes no bucket of its own and only checks that the reading passes on what the
    // state holds.
    EXPECT_EQ(b.bucket, rig.sync->state().remoteDirectives[0].bucket);
    EXPECT_EQ(b.activityID, "walk");
    EXPECT_EQ(b.startedAt, start);
    EXPECT_EQ(b.endsAt, start.addSecs(300));
    EXPECT_EQ(b.source, "wrenfield-mac");
    EXPECT_EQ(b.completed, false);
    EXPECT_EQ(b.note, "Rain");
    EXPECT_EQ(b.mess, 3);
}

TEST(DispatchSyncShared, ARitualTravelsOnceAndOneTakenFromThePhoneIsNotSentBack) {
    RelayRig rig;
    MacMorningRitualWire mine;
    mine.updatedAt = 100;
    mine.checklist = QStringList{"Water"};
    // Stands for the ritual of the program: the provider reads it, and the handler writes into it
    // what the phone sent. That is what could make a ritual travel back and forth without end.
    std::optional<MacMorningRitualWire> current = mine;
    rig.sync->setRitualProvider([&] { return current; });
    QList<MacMorningRitualWire> taken;
    rig.sync->setRemoteRitualHandler([&](const MacMorningRitualWire &w) {
        taken << w;
        current = w;
    });
    // Gives back the ritual the request carried, undefined when there was none. The request leaves
    // before its reply is read, so what a reply brings about shows in the next call and not in its
    // own.
    auto syncSending = [&](const QByteArray &reply) {
        rig.relay->script("/v1/sync", {200, reply});
        EXPECT_TRUE(rig.syncOnce());
        return bodyOf(rig.relay->requestsTo("/v1/sync").last()).value("morningRitual");
    };
    EXPECT_EQ(syncSending(R"({"ok":true})").toObject().value("updatedAt").toDouble(), 100);
    EXPECT_TRUE(syncSending(R"({"ok":true})").isUndefined()) << "unchanged, it doesn't travel again";
    // A phone's ritual older than the last one sent or taken is not taken.
    syncSending(R"({"ok":true,"morningRitual":{"updatedAt":50,"checklist":["Old"]}})");
    EXPECT_TRUE(taken.isEmpty()) << "older than the one sent";

    EXPECT_TRUE(syncSending(R"({"ok":true,"morningRitual":{"updatedAt":200,"checklist":["Stretch"]}})").isUndefined());
    EXPECT_TRUE(syncSending(R"({"ok":true,"morningRitual":{"updatedAt":150,"checklist":["Old"]}})").isUndefined())
        << "the phone's own ritual doesn't go back to it";
    // Of 50, 200 and 150 only the 200 was taken. The 50 is older than the 100 sent from here, and
    // the 150 is older than the 200 already taken.
    ASSERT_EQ(taken.size(), 1) << "older than the one taken";
    EXPECT_EQ(taken[0].checklist, QStringList{"Stretch"});
    EXPECT_TRUE(syncSending(R"({"ok":true})").isUndefined()) << "the phone's own ritual doesn't go back to it";

    // A change without a time of its own goes with now.
    current = MacMorningRitualWire{};
    // The checklist is new, so this is a change made here, and it has to travel although no time
    // was set with it. The wire counts in seconds with fractions, hence the division of the
    // milliseconds.
    current->checklist = QStringList{"Read"};
    EXPECT_EQ(syncSending(R"({"ok":true})").toObject().value("updatedAt").toDouble(),
              double(rig.clock.now().toMSecsSinceEpoch()) / 1000.0);
}

// Installing an empty function removes the one before it. The reply still brings a ritual, which
// then has nobody to go to, and the sync must succeed regardless.
TEST(DispatchSyncShared, AnEmptyProviderAndHandlerTakeTheFormerOnesPlaces) {
    RelayRig rig;
    int asked = 0, handed = 0;
    rig.sync->installRitualProvider([&]() -> std::optional<RelayClient::MorningRitual> {
        ++asked;
        RelayClient::MorningRitual r;
        r.updatedAt = 100;
        r.checklist = QStringList{"Water"};
        return r;
    });
    rig.sync->installRemoteRitualHandler([&](const RelayClient::MorningRitual &) { ++handed; });
    rig.sync->installRitualProvider({});
    rig.sync->installRemoteRitualHandler({});
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"morningRitual":{"updatedAt":200,"checklist":["Stretch"]}})"});
    EXPECT_TRUE(rig.syncOnce());
    EXPECT_FALSE(bodyOf(rig.relay->requestsTo("/v1/sync").last()).contains("morningRitual"));
    // Zero calls, not merely nothing sent: a provider that has been replaced may refer to things
    // that no longer exist.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(handed, 0);

    // A provider with no ritual to give sends none.
    rig.sync->installRitualProvider([&]() -> std::optional<RelayClient::MorningRitual> {
        ++asked;
        return std::nullopt;
    });
    rig.relay->script("/v1/sync", {200, R"({"ok":true})"});
    EXPECT_TRUE(rig.syncOnce());
    // The provider is asked once for the sync, and its empty answer leaves the key out of the
    // request.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(bodyOf(rig.relay->requestsTo("/v1/sync").last()).contains("morningRitual"));
}

// The program's type and the wire's type are separate, and each field is copied by hand in both
// directions. A field forgotten in either one shows up here.
TEST(DispatchSyncShared, TheMorningRitualCrossesTheWireFieldForFieldBothWays) {
    RelayClient::MorningRitual r;
    r.updatedAt = 1765700000.5;
    r.checklist = QStringList{"Water", "Stretch"};
    r.checksDay = "2026-12-14";
    r.checks = QList<qint64>{0, 1};
    // The values are chosen so that a mix-up shows: one entry is done and not pinned, the other
    // the reverse, and the times all differ. The second has no completion time, which must stay
    // absent and not become 0.
    r.todos = QList<RelayClient::RitualTodo>{{"t1", "Invoice", true, false, 100.0, 200.0},
                                             {"t2", "Call", false, true, 300.0, std::nullopt}};
    const MacMorningRitualWire w = DispatchSync::ritualWire(r);
    EXPECT_EQ(w.updatedAt, r.updatedAt);
    EXPECT_EQ(w.checklist, r.checklist);
    EXPECT_EQ(w.checksDay, r.checksDay);
    EXPECT_EQ(w.checks, r.checks);
    ASSERT_TRUE(w.todos);
    EXPECT_EQ(*w.todos, (QList<MacFocusTodoWire>{{"t1", "Invoice", true, false, 100.0, 200.0},
                                                 {"t2", "Call", false, true, 300.0, std::nullopt}}));

    const RelayClient::MorningRitual back = DispatchSync::ritualFromWire(w);
    EXPECT_EQ(back.updatedAt, r.updatedAt);
    EXPECT_EQ(back.checklist, r.checklist);
    EXPECT_EQ(back.checksDay, r.checksDay);
    EXPECT_EQ(back.checks, r.checks);
    ASSERT_TRUE(back.todos);
    ASSERT_EQ(back.todos->size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const RelayClient::RitualTodo &got = back.todos->at(i), &want = r.todos->at(i);
        EXPECT_EQ(got.id, want.id) << i;
        EXPECT_EQ(got.title, want.title) << i;
        EXPECT_EQ(got.isDone, want.isDone) << i;
        EXPECT_EQ(got.isPinned, want.isPinned) << i;
        EXPECT_EQ(got.createdAt, want.createdAt) << i;
        EXPECT_EQ(got.completedAt, want.completedAt) << i;
    }
    // A missing list and an empty one say different things: an empty list would claim that there
    // are no entries.
    EXPECT_FALSE(DispatchSync::ritualFromWire(MacMorningRitualWire{}).todos) << "no list stays no list";
}

}  // namespace

namespace {

// A reply of `count` finished phone breaks with ids of the round, the newest last.
QByteArray finishedBreaks(int round, int count, const QDateTime &now) {
    QJsonArray directives;
    for (int i = 0; i < count; ++i) {
        SyncDirective d;
        d.id = QStringLiteral("r%1-%2").arg(round).arg(i);
        d.source = "phone";
        // Each break starts one second after the one before it, and the last of them 3601 seconds
        // ago. With 600 seconds each, all of them are over, and the order by age is the order in
        // the reply.
        d.startedAt = now.addSecs(-3600 - (count - i));
        d.endsAt = d.startedAt.addSecs(600);
        d.completed = true;
        directives.append(d.toJson());
    }
    return reply({{"ok", true}, {"seq", round}, {"directives", directives}});
}

// A reply may add a limited number of new breaks, and the list as a whole has a limit too. Each
// round sends 500 more than a reply may add, all with new ids, so both limits have to work.
TEST(DispatchSyncBounds, ARelaySendingNewIdsEveryRoundGrowsNeitherTheListNorTheFile) {
    RelayRig rig;
    const qsizetype perReply = SyncCacheLimits::newDirectivesPerReply;
    const QString cache = QDir(rig.dir.path()).filePath("sync-cache.json");
    qint64 largestFile = 0;
    for (int round = 1; round <= 4; ++round) {
        rig.relay->script("/v1/sync", {200, finishedBreaks(round, int(perReply) + 500, rig.clock.now())});
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.syncOnce()) << round;
        const QList<SyncDirective> &kept = rig.sync->state().remoteDirectives;
        // The list grows by one reply's share in each round until it reaches the limit of the
        // whole list, and stands still from then on.
        ASSERT_EQ(kept.size(), std::min(round * perReply, SyncCacheLimits::keptDirectives)) << round;
        // One reply adds its newest; the oldest of the reply were left out.
        if (round == 1) EXPECT_EQ(kept.first().id, "r1-500");
        // The ids of a round run from 0 to perReply + 499. The newest is kept, and in the first
        // round the 500 oldest, 0 to 499, are left out, so the list starts at r1-500.
        EXPECT_EQ(kept.last().id, QStringLiteral("r%1-%2").arg(round).arg(perReply + 499)) << round;
        // The cache is written beside the program. Measured earlier, the file could still be that
        // of the round before.
        ASSERT_TRUE(waitFor([&] { return !rig.sync->cacheWriting(); }));
        largestFile = qMax(largestFile, QFileInfo(cache).size());
        // Makes the newest break of the next round later than any sent so far, so the end of the
        // list is known in each round.
        rig.clock.advance(60);
    }
    EXPECT_LT(largestFile, SyncCacheFiles::cacheWriteBudgetBytes);
}

// A sync that takes in one known item of the phone (a mission or a break), then
// one whose reply holds that item changed, the oldest, beside as many new ones
// as one reply adds; what is kept afterwards.
template <typename Item>
QList<Item> keptBesideAFullReplyOfNewOnes(const char *key, qsizetype perReply, QList<Item> SyncCacheState::*kept) {
    // The function returns a value, so its checks are EXPECTs. The list is returned as a copy,
    // since the rig it comes from ends with the function.
    RelayRig rig;
    const QDateTime now = rig.clock.now();
    auto item = [&](const QString &id, const QString &headline, int age) {
        Item x;
        x.id = id;
        x.headline = headline;
        // The two types keep their time in different fields. Only the branch that fits is
        // compiled; with a plain if the fields of the other type would be an error.
        if constexpr (std::is_same_v<Item, SyncAudible>) {
            x.createdAt = now.addSecs(-age);
        } else {
            x.source = "phone";
            x.startedAt = now.addSecs(-age);
            x.endsAt = x.startedAt.addSecs(600);
        }
        return x.toJson();
    };
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {key, QJsonArray{item("known", "Walk", 7200)}}})});
    EXPECT_TRUE(rig.syncOnce());
    // The known item is 7200 seconds old and the new ones 60. Cut by age together with them, it
    // would be the first to go, so it survives only if known items don't count against the limit
    // for new ones.
    QJsonArray full{item("known", "Walk the long loop", 7200)};
    for (qsizetype i = 0; i < perReply; ++i) full.append(item(QStringLiteral("new-%1").arg(i), "Stretch", 60));
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {key, full}})});
    EXPECT_TRUE(rig.syncOnce());
    return rig.sync->state().*kept;
}

TEST(DispatchSyncBounds, AMissionOrBreakAlreadyKnownIsTakenBesideAFullReplyOfNewOnes) {
    // Returns nothing, so an ASSERT may be used in it: with an empty list, first() would not be
    // allowed.
    const auto expectKnownFirst = [](const auto &kept, qsizetype perReply) {
        // One more than a reply may add: the known item and all the new ones. The limit of the
        // whole list has to be at least that large for the test to hold.
        ASSERT_EQ(kept.size(), 1 + perReply);
        EXPECT_EQ(kept.first().id, "known");
        EXPECT_EQ(kept.first().headline, "Walk the long loop") << "its update was cut as if it were new";
    };
    {
        SCOPED_TRACE("a mission");
        expectKnownFirst(
            keptBesideAFullReplyOfNewOnes("audibles", SyncCacheLimits::newAudiblesPerReply, &SyncCacheState::audibles),
            SyncCacheLimits::newAudiblesPerReply);
    }
    {
        SCOPED_TRACE("a break");
        // The pointer to the member picks the list to return and, with it, the type of item the
        // function builds.
        expectKnownFirst(keptBesideAFullReplyOfNewOnes("directives", SyncCacheLimits::newDirectivesPerReply,
                                                       &SyncCacheState::remoteDirectives),
                         SyncCacheLimits::newDirectivesPerReply);
    }
}

TEST(DispatchSyncBounds, OfOneReplyTheNewestStayWhereverTheyStandAndOfATieAtTheCutTheLaterOne) {
    RelayRig rig;
    // The limit is turned into an int because it goes into the loop and into differences that
    // can't be allowed to mix types.
    const int perReply = int(SyncCacheLimits::newDirectivesPerReply);
    const QDateTime now = rig.clock.now();
    // One more than a reply adds: the newest first, then the others oldest
    // first, the two oldest starting together.
    QJsonArray directives;
    for (int i = 0; i <= perReply; ++i) {
        SyncDirective d;
        d.id = QStringLiteral("p%1").arg(i);
        d.source = "phone";
        // Entry 0 is the newest. For the others the age falls by a second with each step, and
        // std::max gives entries 1 and 2 the same start, the oldest of all. With one entry too
        // many, the cut falls between these two.
        d.startedAt = i == 0 ? now.addSecs(-60) : now.addSecs(-3600 - (perReply - std::max(i, 2)));
        d.endsAt = d.startedAt.addSecs(600);
        directives.append(d.toJson());
    }
    rig.relay->script("/v1/sync", {200, reply({{"ok", true}, {"seq", 1}, {"directives", directives}})});
    ASSERT_TRUE(rig.syncOnce());
    const QList<SyncDirective> &kept = rig.sync->state().remoteDirectives;
    ASSERT_EQ(kept.size(), perReply);
    // The newest stays in first place: the reply is cut by age but not sorted by it. After it
    // comes p2, so p1 was the one left out.
    EXPECT_EQ(kept[0].id, "p0");
    EXPECT_EQ(kept[1].id, "p2") << "of the two at the cut, the later in the reply";
}

// What waits to be sent is not lost with the cache. The outbox is filled first, then the cache
// file is replaced by one too large to be read, and a restart has to bring the break back.
TEST(DispatchSyncBounds, TheOutboxOutlivesACacheGrownPastItsLimit) {
    RelayRig rig;
    rig.sync->recordBreakStarted(walk(), rig.clock.now(), rig.clock.now().addSecs(600), true);
    const QString id = rig.sync->state().activeDirectiveID.value();
    // The cache file grows past its limit (as before it had one).
    QFile cache(QDir(rig.dir.path()).filePath("sync-cache.json"));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    // The file is well-formed JSON and even holds a sequence number, so only its size can be the
    // reason for not reading it.
    cache.write(R"({"sinceSeq":9,"audibles":[],"pad":")");
    cache.write(QByteArray(SyncCacheFiles::cacheLimitBytes, 'x'));
    cache.write(R"("})");
    // Closed before the restart, so that all the bytes are on disk when the new client looks at
    // the file's size.
    cache.close();

    rig.make();
    EXPECT_TRUE(rig.sync->hasPendingOutbox());
    EXPECT_EQ(rig.sync->state().activeDirectiveID, id);
    EXPECT_TRUE(rig.sync->lastStatusMessage().contains("set aside")) << rig.sync->lastStatusMessage().toStdString();
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":1})"});
    ASSERT_TRUE(rig.syncOnce());
    const QJsonArray sent = bodyOf(rig.relay->requestsTo("/v1/sync").last()).value("directives").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("id").toString(), id);
    // The sequence number starts again at 0 and not at the 9 in the file. The relay is then asked
    // for everything, which makes up for the cache that was set aside.
    EXPECT_EQ(bodyOf(rig.relay->requestsTo("/v1/sync").last()).value("sinceSeq").toInt(), 0);
}

// The two missions differ only in id and age. Both are dismissed; one lies a day beyond the
// horizon and goes, the other is a day old and stays.
TEST(DispatchSyncBounds, ACacheReadAtStartKeepsOnlyWhatTheHorizonNeeds) {
    RelayRig rig(false);
    SyncCacheState old;
    SyncAudible gone;
    gone.id = "gone";
    gone.dismissed = true;
    gone.createdAt = rig.clock.now().addDays(-SyncCacheLimits::horizonDays - 1);
    SyncAudible recent = gone;
    recent.id = "recent";
    recent.createdAt = rig.clock.now().addDays(-1);
    old.audibles = {gone, recent};
    ASSERT_TRUE(rig.putCache(encodeSyncCache(old)));
    rig.make();
    // There is no wait: a file this small is read while the client is being built.
    ASSERT_TRUE(rig.sync->cacheLoaded());
    ASSERT_EQ(rig.sync->state().audibles.size(), 1);
    EXPECT_EQ(rig.sync->state().audibles.first().id, "recent");
}

TEST(DispatchSyncBounds, ALargeCacheIsReadBesideTheProgramAndRequestsWaitForIt) {
    // Reading the file takes place beside the program, so there is a time in which the client
    // exists but its past doesn't. Requests made then have to wait, since they would otherwise ask
    // the relay from sequence 0.
    RelayRig rig;
    // A cache past the size read at once: many phone missions, and a sequence number.
    SyncCacheState big;
    // The relay and the AI link count separately. Two different numbers show that each request
    // gets its own.
    big.sinceSeq = 77;
    big.byoaiLastSeq = 5;
    for (int i = 0; encodeSyncCache(big).size() <= SyncCacheFiles::parseAtOnceBytes; ++i) {
        SyncAudible a;
        a.id = QStringLiteral("m%1").arg(i);
        a.headline = "Walk the loop";
        a.detail = QString(400, QLatin1Char('d'));
        a.createdAt = rig.clock.now();
        big.audibles << a;
    }
    SyncDirective phone;
    phone.id = "phone-1";
    phone.source = "phone";
    phone.startedAt = rig.clock.now().addSecs(-3600);
    phone.endsAt = phone.startedAt.addSecs(600);
    big.remoteDirectives << phone;
    ASSERT_TRUE(rig.putCache(encodeSyncCache(big)));

    rig.defaults.setBool("byoai.enabled.v1", true);
    rig.secrets.values.insert("byoai.bearer_token.v1", "ai-token");
    rig.defaults.setString("byoai.worker_url.v1", rig.relay->url().toString());
    rig.relay->script("/api/v1/device/sync", {200, R"({"ok":true})"});
    rig.relay->script("/v1/sync", {200, R"({"ok":true,"seq":78})"});
    rig.make();
    // Everything down to the wait below happens before the event loop runs again, so the load
    // can't be finished in between.
    EXPECT_FALSE(rig.sync->cacheLoaded());
    rig.sync->recordBreakStarted(walk(), rig.clock.now(), rig.clock.now().addSecs(600), true);  // while it loads
    std::optional<bool> synced;
    bool mailboxDone = false;
    rig.sync->syncNow(std::nullopt, std::nullopt, [&](bool ok) { synced = ok; });
    bool supersededDone = false;
    rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, Catalog{}, [&](auto) { supersededDone = true; });
    rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, Catalog{}, [&](auto) { mailboxDone = true; });
    // Only the latest exchange waits for the cache. The earlier one must be answered nevertheless,
    // unlike a replaced call of syncNow, whose callback is dropped.
    EXPECT_TRUE(supersededDone) << "the exchange a later one replaced is answered at once";
    ASSERT_TRUE(waitFor([&] { return synced.has_value() && mailboxDone; }));
    EXPECT_TRUE(*synced);
    EXPECT_EQ(bodyOf(rig.relay->requestsTo("/v1/sync").first()).value("sinceSeq").toInt(), 77)
        << "the sync went before the cache it answers was in";
    EXPECT_EQ(bodyOf(rig.relay->requestsTo("/api/v1/device/sync").first()).value("sinceSeq").toInt(), 5);
    EXPECT_EQ(rig.sync->state().audibles.size(), std::min(big.audibles.size(), SyncCacheLimits::keptAudibles));
    // The load adds to what was recorded meanwhile and doesn't replace it. The phone's break
    // started an hour ago and comes first.
    ASSERT_EQ(rig.sync->state().remoteDirectives.size(), 2) << "the phone's break beside the one made meanwhile";
    EXPECT_EQ(rig.sync->state().remoteDirectives.first().id, "phone-1");
}

TEST(DispatchSyncBounds, ALargeCacheOfBeforeHandsOverItsOutboxDeckAndBreakBesideWhatWasMadeWhileItLoads) {
    // With no address nothing can be sent or acknowledged, so what is in the outbox afterwards
    // comes from the file and from this test alone.
    RelayRig rig(false);  // no relay address: nothing goes out
    const QDateTime now = rig.clock.now();
    // A cache of before past the size read at once, still holding its outbox
    // (a break that was running, a mission done) and the AI link's deck.
    SyncCacheState before = largeCacheOfBefore(now);
    before.byoaiMissionActivities = {walk()};
    before.sinceSeq = 41;
    before.byoaiLastSeq = 6;
    before.byoaiAppliedNudgeIDs = {"n1", "n2"};
    before.lastSyncAt = now.addSecs(-300);
    SyncDirective earlier;
    earlier.id = "earlier-break";
    earlier.source = "mac";
    earlier.startedAt = now.addSecs(-1200);
    earlier.endsAt = now.addSecs(-600);
    earlier.completed = true;
    before.outboxDirectives << earlier;
    // The file names this break as the running one. Whether that still holds depends on what is
    // recorded during the load, and the two halves of the test take one case each.
    before.activeDirectiveID = earlier.id;
    SyncAudible done;
    done.id = "m-done";
    done.headline = "Stretch";
    done.createdAt = now.addSecs(-1800);
    before.outboxAudibles << done;
    // One file with the cache, the outbox and the deck in it. The bytes are kept, because the same
    // file is put in place three times.
    const QByteArray file = combinedFile(before);
    ASSERT_TRUE(rig.putCache(file));

    rig.make();
    ASSERT_FALSE(rig.sync->cacheLoaded());
    // Recorded before the file is in, so the load has to merge three things with it: the outbox,
    // the list of breaks and the one that is running.
    rig.sync->recordBreakStarted(walk(), now, now.addSecs(600), true);  // while it loads
    const QString running = rig.sync->state().activeDirectiveID.value();
    rig.sync->sendPush(PhonePushAlert{"t", "b", std::nullopt});  // said at once: no address
    // Kept to compare after the load. A load that went well must not wipe out a message the user
    // may still be reading.
    const QString said = rig.sync->lastStatusMessage();
    ASSERT_FALSE(said.isEmpty());
    ASSERT_TRUE(waitFor([&] { return rig.sync->cacheLoaded(); }));

    const SyncCacheState &s = rig.sync->state();
    // Makes sure that the file holds more missions than are kept. Otherwise the next check would
    // prove nothing about the limit.
    ASSERT_GT(before.audibles.size(), SyncCacheLimits::keptAudibles);
    EXPECT_EQ(s.audibles.size(), SyncCacheLimits::keptAudibles) << "no more than the horizon needs";
    ASSERT_EQ(s.outboxDirectives.size(), 2);
    // What waited before comes first and the new break after it, so the relay gets them in the
    // order in which they were made.
    EXPECT_EQ(s.outboxDirectives[0].id, "earlier-break");
    EXPECT_EQ(s.outboxDirectives[1].id, running);
    ASSERT_EQ(s.outboxAudibles.size(), 1);
    EXPECT_EQ(s.outboxAudibles[0].id, "m-done");
    EXPECT_EQ(s.activeDirectiveID, running) << "the break running now, not the one of before";
    ASSERT_EQ(s.byoaiMissionActivities.size(), 1);
    EXPECT_EQ(s.byoaiMissionActivities[0].id, "walk");
    EXPECT_EQ(s.sinceSeq, 41);
    EXPECT_EQ(s.byoaiLastSeq, 6);
    EXPECT_EQ(s.byoaiAppliedNudgeIDs, QStringList({"n1", "n2"}));
    EXPECT_EQ(s.lastSyncAt, now.addSecs(-300));
    EXPECT_EQ(rig.sync->lastStatusMessage(), said) << "the load says nothing when the file had nothing to say";

    // With no break started while it loads, the break of before is still the one running, after a restart too.
    RelayRig idle(false);
    ASSERT_TRUE(idle.putCache(file));
    idle.make();
    ASSERT_TRUE(waitFor([&] { return idle.sync->cacheLoaded(); }));
    EXPECT_EQ(idle.sync->state().activeDirectiveID, earlier.id);
    // The first start has taken the file over, and the second reads what that one left on disk.
    // The running break has to survive both steps.
    idle.make();
    ASSERT_TRUE(waitFor([&] { return idle.sync->cacheLoaded(); }));
    EXPECT_EQ(idle.sync->state().activeDirectiveID, earlier.id) << "after a restart";

    // A sync link's deck taken in while the cache loads is not covered by the cache's older one,
    // and is on disk once the load is in.
    rig.sync.reset();
    // Put in place after the client has been closed, so no write of that client can follow and
    // replace the file.
    ASSERT_TRUE(rig.putCache(file));
    rig.make();
    ASSERT_FALSE(rig.sync->cacheLoaded());
    // The link carries the deck as JSON in the URL form of base64 and without padding, so none of
    // its characters has a meaning of its own in an address.
    const QByteArray deck = QJsonDocument(QJsonArray{QJsonObject{{"title", "Tea"}, {"minutes", 15}}})
                                .toJson(QJsonDocument::Compact)
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    ASSERT_TRUE(rig.sync->applyBYOAIDeepLink("wrenfield://sync?p=" + QString::fromLatin1(deck), Catalog{}));
    ASSERT_TRUE(waitFor([&] { return rig.sync->cacheLoaded(); }));
    // One entry, and it is the new one: a deck is replaced as a whole. Had the load added the
    // file's deck, "Walk" would be here as well.
    ASSERT_EQ(rig.sync->state().byoaiMissionActivities.size(), 1);
    EXPECT_EQ(rig.sync->state().byoaiMissionActivities[0].name, "Tea");
    rig.make();
    ASSERT_TRUE(waitFor([&] { return rig.sync->cacheLoaded(); }));
    ASSERT_EQ(rig.sync->state().byoaiMissionActivities.size(), 1);
    EXPECT_EQ(rig.sync->state().byoaiMissionActivities[0].name, "Tea") << "after a restart";
}

TEST(DispatchSyncBounds, ABreakRecordedAgainWhileALargeCacheLoadsWaitsInTheOutboxOnceAsRecordedNow) {
    RelayRig rig(false);
    const QDateTime now = rig.clock.now();
    // The cache of before holds this break, recorded when it started; while the
    // cache loads the same break (same activity, same start) is recorded again.
    SyncCacheState before = largeCacheOfBefore(now);
    SyncDirective recorded;
    // The id is made from the second of the start and the activity, so the same break recorded
    // twice gets the same id. The check after the recording makes sure that the two really meet.
    recorded.id = QStringLiteral("wf-%1-walk").arg(now.toSecsSinceEpoch());
    recorded.source = "mac";
    recorded.activityID = "walk";
    recorded.startedAt = now;
    // The end in the file is 300 seconds after the start, the one recorded now 600. That tells
    // which of the two copies is left.
    recorded.endsAt = now.addSecs(300);
    before.outboxDirectives << recorded;
    before.activeDirectiveID = recorded.id;
    ASSERT_TRUE(rig.putCache(combinedFile(before)));

    rig.make();
    ASSERT_FALSE(rig.sync->cacheLoaded());
    rig.sync->recordBreakStarted(walk(), now, now.addSecs(600), true);
    ASSERT_EQ(rig.sync->state().activeDirectiveID, recorded.id);
    ASSERT_TRUE(waitFor([&] { return rig.sync->cacheLoaded(); }));

    const SyncCacheState &s = rig.sync->state();
    // Merging by id has to find the pair. Simply joining the two lists would leave two entries,
    // and the relay would be sent the same break with two different ends.
    ASSERT_EQ(s.outboxDirectives.size(), 1) << "one break, sent once";
    EXPECT_EQ(s.outboxDirectives[0].endsAt, now.addSecs(600)) << "as recorded now";
    EXPECT_EQ(s.activeDirectiveID, recorded.id);
}

}  // namespace
