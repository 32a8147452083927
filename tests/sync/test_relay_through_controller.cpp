// A break on the fake clock through the controller with the real relay client
// and a scripted loopback relay: its start, extension and finish reach the
// relay, the outbox empties, and a phone mission reaches the wheel.
#include "day_rig.h"
#include "records/microwave_iso.h"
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

// The controller's rig over the real relay client and the scripted relay.
struct ControllerOnRelay {
    bool appMade = (ensureApp(), true);  // before the relay's sockets
    FakeRelayServer relay;
    DayRig rig;
    MemorySecretStore secrets;
    QTemporaryDir relayDir;
    std::shared_ptr<DispatchSync> client;

    explicit ControllerOnRelay(bool credentials = true) {
        if (credentials) {
            secrets.values.insert("syncToken", "relay-token");
            rig.defaults.setString("syncURL", relay.url().toString());
        }
        DispatchSyncSetup setup;
        setup.dir = relayDir.path();
        setup.defaults = &rig.defaults;
        setup.secrets = &secrets;
        setup.clock = &rig.clock;
        client = std::make_shared<DispatchSync>(setup);
        rig.neighbours.relay = [this] { return client; };
    }
    ~ControllerOnRelay() { rig.app.reset(); }

    // One sync pass of the controller, waited for to its end.
    void pass() {
        const qsizetype before = relay.requestsTo("/v1/sync").size();
        rig.app->syncNow();
        ASSERT_TRUE(waitFor([&] { return relay.requestsTo("/v1/sync").size() > before && !client->syncing(); }));
    }
    // One head check, waited for to its end; true when it asked for a full sync.
    bool head() {
        bool asked = false;
        const qsizetype before = relay.requestsTo("/v1/head").size();
        client->pollHeadAndSyncIfNeeded([&] { asked = true; });
        EXPECT_TRUE(waitFor([&] { return relay.requestsTo("/v1/head").size() > before && !client->checkingHead(); }));
        return asked;
    }
};

QByteArray syncReply(const QJsonObject &extra) {
    QJsonObject o{{"ok", true}, {"seq", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

TEST(RelayThroughController, ABreakStartedOnThePhoneRunsHereAndEntersTheHistoryOnce) {
    ControllerOnRelay t;
    DayRig &rig = t.rig;
    rig.startClassicBlock();
    const QDateTime start = rig.now().addSecs(-60);
    QJsonObject phone{{"id", "p1"},
                      {"headline", "Walk"},
                      {"activityID", "walk"},
                      {"source", "phone"},
                      {"startedAt", MicrowaveISO::formatDate(start)},
                      {"endsAt", MicrowaveISO::formatDate(start.addSecs(900))}};
    t.relay.script("/v1/sync", {200, syncReply({{"directives", QJsonArray{phone}}})});
    t.pass();
    ASSERT_EQ(rig.b().stage(), Stage::onBreak);
    EXPECT_EQ(rig.b().act()->id, "walk");
    EXPECT_EQ(t.client->state().activeDirectiveID, "p1");

    phone.insert("completed", true);
    phone.insert("endsAt", MicrowaveISO::formatDate(start.addSecs(8 * 60)));
    t.relay.script("/v1/sync", {200, syncReply({{"directives", QJsonArray{phone}}})});
    for (int i = 0; i < 3; ++i) t.pass();
    EXPECT_EQ(rig.b().stage(), Stage::workReady);
    EXPECT_FALSE(t.client->state().activeDirectiveID);
    ASSERT_EQ(rig.b().history().size(), 1);
    EXPECT_EQ(rig.b().history().first(), (Done{"walk", "outdoors", start, true, {}, {}, 8.0, {}}));
}

TEST(RelayThroughController, APhoneRitualOlderThanAnEditMadeMidRequestLeavesTheEditAndANewerOneReplacesIt) {
    ControllerOnRelay t;
    DayRig &rig = t.rig;
    rig.make();
    rig.app->wireMorningRitualSync();
    const QDateTime t0 = rig.now();
    auto secs = [](const QDateTime &at) { return double(at.toMSecsSinceEpoch()) / 1000.0; };

    t.relay.script("/v1/sync", {200, syncReply({}), {}, true});
    rig.b().addTodo("Invoice", false);
    rig.run(2);  // settled: the pass goes out, its reply held
    ASSERT_TRUE(waitFor([&] { return t.relay.heldCount() == 1; }));
    const QJsonObject first = QJsonDocument::fromJson(t.relay.requestsTo("/v1/sync").last().body).object();
    EXPECT_EQ(first.value("morningRitual").toObject().value("updatedAt").toDouble(), secs(t0));

    rig.run(1);
    rig.b().addTodo("Call the bank", false);  // while the request is out
    const QJsonObject todo{
        {"id", "x"}, {"title", "From the phone"}, {"isDone", false}, {"isPinned", false}, {"createdAt", secs(t0)}};
    const QJsonObject phone{{"updatedAt", secs(t0) + 2.5}, {"todos", QJsonArray{todo}}};
    t.relay.script("/v1/sync", {200, syncReply({{"morningRitual", phone}})});
    t.relay.release();
    ASSERT_TRUE(waitFor([&] { return !t.client->syncing(); }));
    ASSERT_EQ(rig.b().todos().size(), 2) << "the phone's ritual is older than the edit here";
    EXPECT_EQ(rig.b().todos().last().title, "Call the bank");

    rig.run(2);
    ASSERT_TRUE(waitFor([&] { return t.relay.requestsTo("/v1/sync").size() == 2 && !t.client->syncing(); }));
    const QJsonObject sent =
        QJsonDocument::fromJson(t.relay.requestsTo("/v1/sync").last().body).object().value("morningRitual").toObject();
    EXPECT_EQ(sent.value("updatedAt").toDouble(), secs(t0) + 3);
    ASSERT_EQ(sent.value("todos").toArray().size(), 2);
    EXPECT_EQ(sent.value("todos").toArray().at(1).toObject().value("title").toString(), "Call the bank");
    EXPECT_EQ(rig.b().todos().size(), 2);

    // A ritual changed on the phone after the last edit here replaces the list.
    const QJsonObject newer{{"updatedAt", secs(rig.now()) + 60}, {"todos", QJsonArray{todo}}};
    t.relay.script("/v1/sync", {200, syncReply({{"morningRitual", newer}})});
    rig.b().addTodo("Water the plants", false);
    rig.run(2);
    ASSERT_TRUE(waitFor([&] { return t.relay.requestsTo("/v1/sync").size() == 3 && !t.client->syncing(); }));
    ASSERT_EQ(rig.b().todos().size(), 1);
    EXPECT_EQ(rig.b().todos().first().title, "From the phone");
}

// "Phone Synced" stands once a full sync with the relay's address and token
// as they resolve now went well, until a sync fails; a failed head check hides
// it until the next good one. Never synced is not synced, nor synced with a
// token since changed. Each change of it is told to the relay client's
// observers (the workspace), and while head checks fail the status line says
// so, and the last sync's time again once they go well.
TEST(RelayThroughController, ThePhoneSyncedBadgeStandsOnlyWhileSyncsSucceed) {
    enum class Step { goodSync, proxyAuth, cutOff, garbage, goodHead, headClosed, headNotOk, newToken };
    struct Case {
        const char *name;
        bool credentials;
        QList<Step> steps;
        QList<bool> synced;  // before the first step, then after each
    };
    using S = Step;
    const Case cases[] = {
        {"credentials absent", false, {S::goodSync, S::goodHead}, {false, false, false}},
        {"present, never synced", true, {}, {false}},
        {"present, a good head check is no sync", true, {S::goodHead}, {false, false}},
        {"present, the sync failed", true, {S::proxyAuth}, {false, false}},
        {"failed, then good", true, {S::cutOff, S::goodSync}, {false, false, true}},
        {"good, then failed", true, {S::goodSync, S::garbage}, {false, true, false}},
        {"good, then another token", true, {S::goodSync, S::newToken, S::goodSync}, {false, true, false, true}},
        {"a failed sync stands through good head checks",
         true,
         {S::proxyAuth, S::goodHead, S::goodSync},
         {false, false, false, true}},
        {"a failed head check, until a good one",
         true,
         {S::goodSync, S::headClosed, S::goodHead},
         {false, true, false, true}},
        {"a head check not ok, until a good sync",
         true,
         {S::goodSync, S::headNotOk, S::goodSync},
         {false, true, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerOnRelay t(c.credentials);
        t.rig.make();
        std::optional<bool> told;  // the badge as the last change notice found it
        QObject::connect(t.client.get(), &DispatchSync::changed, [&] { told = t.rig.app->phoneSynced(); });
        QList<bool> synced{t.rig.app->phoneSynced()};
        for (const Step step : c.steps) {
            told.reset();
            const bool before = synced.last();
            const QByteArray atSeq = QByteArray::number(t.client->state().sinceSeq);
            switch (step) {
                case S::goodSync:
                    t.relay.script("/v1/sync", {200, syncReply({})});
                    break;
                case S::proxyAuth:
                    t.relay.script("/v1/sync", {407, syncReply({})});
                    break;
                case S::cutOff:
                    t.relay.script("/v1/sync",
                                   {200, syncReply({}) + QByteArray(40, ' '), {}, false, false, false, false, true});
                    break;
                case S::garbage:
                    t.relay.script("/v1/sync", {200, "<html>"});
                    break;
                case S::goodHead:
                    t.relay.script("/v1/head", {200, R"({"ok":true,"seq":)" + atSeq + "}"});
                    break;
                case S::headClosed:
                    t.relay.script("/v1/head", {200, "{}", {}, false, false, true});
                    break;
                case S::headNotOk:
                    t.relay.script("/v1/head", {200, R"({"ok":false,"seq":)" + atSeq + "}"});
                    break;
                case S::newToken:
                    t.client->credentials().setTokenSetting("another-token");
                    break;
            }
            if (step == S::goodHead || step == S::headClosed || step == S::headNotOk) {
                if (c.credentials) {
                    EXPECT_FALSE(t.head()) << "the relay's number is the one held";
                } else {
                    t.client->pollHeadAndSyncIfNeeded([] {});
                }
            } else if (step == S::newToken) {
            } else if (c.credentials) {
                t.pass();
            } else {
                t.rig.app->syncNow();
            }
            synced << t.rig.app->phoneSynced();
            // A token typed in is told by the settings window's side of the client.
            if (synced.last() != before && step != S::newToken) {
                EXPECT_EQ(told, synced.last()) << "the change went untold";
            }
        }
        EXPECT_EQ(synced, c.synced);
    }
}

// While head checks fail between full syncs, the status line says the failure,
// not "Synced" of the last full sync; once they go well again it says that sync.
TEST(RelayThroughController, WhileHeadChecksFailTheStatusLineSaysSo) {
    ControllerOnRelay t;
    t.rig.make();
    t.relay.script("/v1/sync", {200, syncReply({})});
    t.pass();
    const QString synced = t.client->lastStatusMessage();
    ASSERT_TRUE(synced.startsWith("Synced ")) << synced.toStdString();
    const QByteArray atSeq = QByteArray::number(t.client->state().sinceSeq);
    const struct {
        const char *what;
        FakeRelayServer::Reply head;
        QString said;  // empty: anything but the synced line
    } rows[] = {
        {"not ok", {200, R"({"ok":false,"seq":)" + atSeq + "}"}, "Sync failed (HTTP 200)."},
        {"a status of its own", {503, "{}"}, "Sync failed (HTTP 503)."},
        {"closed without an answer", {200, "{}", {}, false, false, true}, {}},
        {"good again", {200, R"({"ok":true,"seq":)" + atSeq + "}"}, synced},
    };
    for (const auto &r : rows) {
        t.relay.script("/v1/head", r.head);
        EXPECT_FALSE(t.head()) << r.what;
        const QString line = t.client->lastStatusMessage();
        if (r.said.isEmpty())
            EXPECT_TRUE(!line.isEmpty() && !line.startsWith("Synced")) << r.what << ": " << line.toStdString();
        else
            EXPECT_EQ(line, r.said) << r.what;
    }
}

}  // namespace
