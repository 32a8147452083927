// A break on the fake clock through the controller with the real relay client
// and a scripted loopback relay: its start, extension and finish reach the
// relay, the outbox empties, and a phone mission reaches the wheel.
#include "day_rig.h"
#include "agents/records/microwave_iso.h"
#include "relay_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QList<QJsonObject> sentDirectives(const FakeRelayServer &relay) {
    QList<QJsonObject> out;
    for (const auto &r : relay.requestsTo("/v1/sync"))
        for (const QJsonValue &d : QJsonDocument::fromJson(r.body).object().value("directives").toArray())
            out << d.toObject();
    return out;
}

TEST(RelayThroughController, ABreaksStartExtensionAndFinishReachTheRelayAndAPhoneMissionTheWheel) {
    ensureApp();
    FakeRelayServer relay;
    relay.script("/v1/sync", {200, R"({"ok":true,"seq":3,"audibles":[{"id":"m1","headline":"Squats","bucket":"legs",
        "createdAt":"2026-12-14T08:00:00Z"}]})"});
    relay.script("/v1/push", {200, "{}"});
    relay.script("/v1/head", {200, R"({"ok":true,"seq":3})"});

    DayRig rig;
    MemorySecretStore secrets;
    secrets.values.insert("syncToken", "relay-token");
    rig.defaults.setString("syncURL", relay.url().toString());
    QTemporaryDir relayDir;
    DispatchSyncSetup setup;
    setup.dir = relayDir.path();
    setup.defaults = &rig.defaults;
    setup.secrets = &secrets;
    setup.clock = &rig.clock;
    auto client = std::make_shared<DispatchSync>(setup);
    rig.neighbours.relay = [client] { return client; };

    rig.startClassicBlock();
    rig.runTo(rig.b().endAt());
    ASSERT_EQ(rig.b().stage(), Stage::choosing);
    rig.run(0.75);
    rig.run(4.7);
    rig.run(3);
    ASSERT_TRUE(rig.b().act());
    const QString activity = rig.b().act()->id;

    rig.app->goBreak();
    ASSERT_TRUE(waitFor([&] { return !sentDirectives(relay).isEmpty() && !client->syncing(); }));
    const QJsonObject started = sentDirectives(relay).first();
    EXPECT_EQ(started.value("activityID").toString(), activity);
    EXPECT_EQ(started.value("source").toString(), "wrenfield-mac");
    EXPECT_FALSE(started.contains("completed"));
    ASSERT_TRUE(waitFor([&] { return !relay.requestsTo("/v1/push").isEmpty(); }));

    const QDateTime plannedEnd = rig.b().endAt();

    rig.app->extendBreak();
    ASSERT_TRUE(waitFor([&] { return !client->hasPendingOutbox() && !client->syncing(); }));
    EXPECT_EQ(MicrowaveISO::parseDate(sentDirectives(relay).last().value("endsAt").toString())->toSecsSinceEpoch(),
              plannedEnd.addSecs(600).toSecsSinceEpoch());

    rig.run(120);
    rig.app->finishEarly();
    ASSERT_EQ(rig.b().stage(), Stage::breakDone);
    rig.app->finishBreak(true);
    ASSERT_TRUE(waitFor([&] {
        return !sentDirectives(relay).isEmpty() && sentDirectives(relay).last().value("completed").toBool() &&
               !client->hasPendingOutbox() && !client->syncing();
    }));
    EXPECT_FALSE(client->state().activeDirectiveID);

    // The phone's mission came with the replies and is on the wheel.
    ASSERT_TRUE(waitFor([&] {
        for (const Activity &a : rig.b().injectedActivities())
            if (a.id == "audible-m1") return true;
        return false;
    }));
    EXPECT_EQ(client->lastStatusMessage().left(7), "Synced ");
    rig.app.reset();
}

}  // namespace
