// The AI link's mailbox on a scripted loopback worker: the request, the
// reply's deck, sequence and nudges, one exchange at a time, registration first.
#include "relay_rig.h"
#include "records/microwave_iso.h"
#include "sync/ai_link_values.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

const QByteArray kMailbox = "/api/v1/device/sync";

// With `hold`, the relay keeps the reply back until release(), which lets a test act while an
// exchange is under way.
FakeRelayServer::Reply with(int status, const QByteArray &body, bool hold = false) {
    FakeRelayServer::Reply r;
    r.status = status;
    r.body = body;
    r.hold = hold;
    return r;
}

Activity named(const QString &id, const QString &name, const QString &category) {
    Activity a;
    a.id = id;
    a.emoji = "🚶";
    a.name = name;
    a.category = category;
    a.how = "Go.";
    return a;
}

// Has no "home" category and no "gone-activity", so the golden request can include history that
// the catalog no longer knows, and the missions test can run out of fallbacks before "rest".
Catalog catalog() {
    Catalog c;
    c.categories.insert("outdoors", CategoryRule{2, 4});
    c.categories.insert("rest", CategoryRule{1, 3});
    c.activities = {named("walk", "Walk", "outdoors"), named("stretch", "Stretch", "rest")};
    return c;
}

// A worker with the link switched on and a token stored.
struct MailboxRig : RelayRig {
    // The base gets no relay credentials, so the requests a test counts come from the AI link. It
    // has also built the client before the settings below are written, so the tests count on the
    // client reading them when an exchange starts, not when it is made.
    explicit MailboxRig(bool storeLoaded = true) : RelayRig(false, storeLoaded) {
        defaults.setString("byoai.worker_url.v1", relay->url().toString());
        defaults.setBool("byoai.enabled.v1", true);
        secrets.values.insert("byoai.bearer_token.v1", "ai-token-1");
    }

    // One exchange, waited for; the lockout it handed back.
    std::optional<RelayClient::Lockout> exchange(const QList<Done> &history = {},
                                                 const std::optional<RelayClient::ActiveBreak> &active = {},
                                                 const QString &mode = "elastic") {
        bool done = false;
        std::optional<RelayClient::Lockout> got;
        sync->syncBYOAIMailbox(mode, history, active, catalog(), [&](std::optional<RelayClient::Lockout> l) {
            got = std::move(l);
            done = true;
        });
        // Waits for the handler, not for a lockout: an exchange that locks nothing, or sends
        // nothing, must still call it with an empty value.
        EXPECT_TRUE(waitFor([&] { return done; }));
        return got;
    }
    void answer(const QJsonObject &o) {
        relay->script(kMailbox, with(200, QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    // Counts from 0 over the requests to the mailbox path, acknowledgements included. The request
    // must have arrived already, because at() has no fallback for an index past the end.
    QJsonObject sent(qsizetype i) const {
        return QJsonDocument::fromJson(relay->requestsTo(kMailbox).at(i).body).object();
    }
};

// A loaded store whose writes finish only when the test says so, as a
// keyring's do once its service answers.
class LateWritingStore final : public SecretStore {
public:
    // Reading works from the start and only writing is late, so a client on this store goes
    // straight ahead and then waits for the write.
    bool isReady() const override { return true; }
    void whenReady(std::function<void()> ready) override {
        if (ready) ready();
    }
    // Sees finished writes only; a value still in `pending` reads as missing.
    std::optional<QString> value(const QString &account) const override {
        const auto it = values.constFind(account);
        if (it == values.cend()) return std::nullopt;
        return *it;
    }
    // Here `Done` is the callback told whether the write succeeded, while the tests below use the
    // same name for a history record. The queued step copies its arguments but keeps a pointer to
    // the store, so the store must live until finishWrites() has run.
    void setValue(const QString &account, const QString &value, Done done = {}) override {
        pending.append([this, account, value, done] {
            values.insert(account, value);
            if (done) done(true);
        });
    }
    void remove(const QString &account, Done done = {}) override {
        pending.append([this, account, done] {
            values.remove(account);
            if (done) done(true);
        });
    }
    QString backendDescription() const override { return QStringLiteral("late"); }

    // Takes the queue out before running it, because a callback may write again. Such a write
    // joins the emptied `pending` and waits for the next call instead of changing the list being
    // walked.
    void finishWrites() {
        const auto writes = std::move(pending);
        pending.clear();
        for (const auto &w : writes) w();
    }

    QHash<QString, QString> values;
    QList<std::function<void()>> pending;
};

// Undefined means that the key is left out. Other values go in as given, even of the wrong type,
// so a case can send a number as the id or text as the minutes.
QJsonObject nudge(const QJsonValue &id, const QString &title, const QJsonValue &minutes = QJsonValue::Undefined) {
    QJsonObject n{{"title", title}, {"body", "Out."}, {"lock_now", true}};
    if (!id.isUndefined()) n.insert("id", id);
    if (!minutes.isUndefined()) n.insert("minutes", minutes);
    return n;
}

TEST(AiMailbox, TheHomeStatusOf25RecordsIsTheGoldenRequest) {
    MailboxRig rig;
    rig.answer({{"ok", true}});
    const QDateTime base(QDate(2026, 12, 14), QTime(7, 0), Qt::UTC);
    QList<Done> history;
    // The records run every 15 minutes from 07:00 to 13:00. Their remainders by 2, 3 and 4 vary
    // minutes, activity and outcome independently, and a remainder of 2 by 4 sets no outcome at
    // all.
    for (int i = 0; i < 25; ++i) {
        Done d;
        d.id = QStringList{"walk", "stretch", "gone-activity"}[i % 3];
        d.category = QStringList{"outdoors", "rest", "home"}[i % 3];
        d.at = base.addSecs(15 * 60 * i);
        // Odd records have no minutes. The two halves tell rounding rules apart: 2.5 becomes 3
        // when rounded away from zero but 2 when rounded to even, while 7.5 becomes 8 under both.
        // Adding 0.4 gives values that rounding to nearest takes down.
        if (i == 24)
            d.mins = 7.5;
        else if (i == 22)
            d.mins = 2.5;
        else if (i % 2 == 0)
            d.mins = i + 0.4;
        if (i % 4 == 0) d.completed = true;
        if (i % 4 == 1) d.completed = false;
        if (i % 4 == 3) d.skipped = true;
        history << d;
    }
    const RelayClient::ActiveBreak active{named("walk", "Walk", "outdoors"),
                                          QDateTime(QDate(2026, 12, 14), QTime(10, 15), Qt::UTC), 15};
    rig.exchange(history, active, "classic");

    ASSERT_EQ(rig.relay->requestsTo(kMailbox).size(), 1);
    const auto req = rig.relay->requestsTo(kMailbox).first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.headers.value("authorization"), "Bearer ai-token-1");
    EXPECT_EQ(req.headers.value("content-type"), "application/json");
    // Has to look at the raw bytes: the comparison with the golden file works on parsed objects,
    // which ignore white space and key order.
    EXPECT_FALSE(req.body.contains('\n')) << "compact";
    QFile golden(QStringLiteral(WF_GOLDEN_DIR "/ai_mailbox_request.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(rig.sent(0), QJsonDocument::fromJson(golden.readAll()).object()) << req.body.toStdString();

    // Without a break and in elastic mode.
    rig.exchange({}, std::nullopt, "elastic");
    const QJsonObject status = rig.sent(1).value("homeStatus").toObject();
    EXPECT_EQ(status.value("timer_mode"), "elastic");
    // The key must be there with a null. A missing key would read as undefined, for which isNull()
    // is false.
    EXPECT_TRUE(status.value("active_break").isNull());
}

TEST(AiMailbox, Replies) {
    const QJsonArray deck{QJsonObject{{"title", "Walk the dog!!"}, {"minutes", 20}}};
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        // Every case starts from one mission and sequence 3, so 1 and 3 here mean that the reply
        // changed nothing.
        int wantDeck;  // missions after the reply (one before it)
        qint64 wantSeq;
    };
    auto json = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    // Deck and sequence are taken separately: a reply may move one and leave the other. A missing
    // deck keeps the old one, while an empty deck clears it. Without "ok" true or with an HTTP
    // error, neither is touched. Two equal missions count as two. A sequence too large for 64 bits
    // stops at the largest value, and 7.9 is cut to 7.
    const QList<Case> cases{
        {"ok false with a deck", 200, json({{"ok", false}, {"seq", 9}, {"missionDeck", QJsonArray{}}}), 1, 3},
        {"an array", 200, "[]", 1, 3},
        {"not JSON", 200, "ok", 1, 3},
        {"HTTP 500", 500, json({{"ok", true}, {"seq", 9}, {"missionDeck", QJsonArray{}}}), 1, 3},
        {"no deck", 200, json({{"ok", true}, {"seq", 9}}), 1, 9},
        {"an empty deck", 200, json({{"ok", true}, {"seq", 9}, {"missionDeck", QJsonArray{}}}), 0, 9},
        {"a deck with a non-object", 200, json({{"ok", true}, {"missionDeck", QJsonArray{1}}}), 1, 3},
        {"no seq", 200, json({{"ok", true}, {"missionDeck", QJsonArray{deck[0], deck[0]}}}), 2, 3},
        {"seq as text", 200, json({{"ok", true}, {"seq", "12"}}), 1, 3},
        {"an outsized seq", 200, R"({"ok":true,"seq":1e300})", 1, std::numeric_limits<qint64>::max()},
        {"a fractional seq", 200, R"({"ok":true,"seq":7.9})", 1, 7},
    };
    for (const Case &c : cases) {
        MailboxRig rig;
        rig.answer({{"ok", true}, {"seq", 3}, {"missionDeck", deck}});
        rig.exchange();
        ASSERT_EQ(rig.sync->state().byoaiMissionActivities.size(), 1);
        // The id comes from the title: lower case, words joined by dashes, the closing marks
        // dropped, and the prefix in front.
        EXPECT_EQ(rig.sync->state().byoaiMissionActivities[0].id, "byoai-walk-the-dog");
        rig.relay->script(kMailbox, with(c.status, c.body));
        EXPECT_FALSE(rig.exchange()) << c.name;
        EXPECT_EQ(rig.sync->state().byoaiMissionActivities.size(), c.wantDeck) << c.name;
        EXPECT_EQ(rig.sync->state().byoaiLastSeq, c.wantSeq) << c.name;
        // The second request goes out before its own reply is read, so it names the sequence of
        // the first reply, 3, whatever the case goes on to answer.
        EXPECT_EQ(rig.sent(1).value("sinceSeq").toInteger(), 3) << c.name;
        // The cache file has what the state has.
        rig.make();
        EXPECT_EQ(rig.sync->state().byoaiLastSeq, c.wantSeq) << c.name << " after a restart";
    }
}

TEST(AiMailbox, Nudges) {
    struct Case {
        const char *name;
        QJsonArray nudges;
        // Nothing here means no lockout, and `wantMinutes` is then not looked at.
        std::optional<QString> wantId;  // the lockout's activity id
        qint64 wantMinutes;
        QStringList wantAck;
    };
    // Minutes are held between 5 and 90, and missing or non-numeric ones become 25. Of two
    // lock-now nudges one becomes the lockout, yet both are acknowledged. A nudge with a blank
    // title locks nothing but is still acknowledged, so it won't come back; one without a text id
    // can't be acknowledged and doesn't act either.
    const QList<Case> cases{
        {"two lock-now", {nudge("a", "One", 10), nudge("b", "Two", 40)}, "ai-nudge-b", 40, {"a", "b"}},
        {"minutes 2", {nudge("m", "Go", 2)}, "ai-nudge-m", 5, {"m"}},
        {"minutes 200", {nudge("m", "Go", 200)}, "ai-nudge-m", 90, {"m"}},
        {"minutes 1e300", {nudge("m", "Go", 1e300)}, "ai-nudge-m", 90, {"m"}},
        {"minutes as text", {nudge("m", "Go", "NaN")}, "ai-nudge-m", 25, {"m"}},
        {"no minutes", {nudge("m", "Go")}, "ai-nudge-m", 25, {"m"}},
        {"a blank title", {nudge("m", "  \n ")}, std::nullopt, 0, {"m"}},
        {"no id", {nudge(QJsonValue::Undefined, "Go")}, std::nullopt, 0, {}},
        {"an id that isn't text", {nudge(7, "Go")}, std::nullopt, 0, {}},
        {"not lock-now", {QJsonObject{{"id", "q"}, {"title", "Hi"}}}, std::nullopt, 0, {"q"}},
    };
    for (const Case &c : cases) {
        MailboxRig rig;
        rig.answer({{"ok", true}, {"seq", 4}, {"nudges", c.nudges}});
        const auto got = rig.exchange();
        EXPECT_EQ(got.has_value(), c.wantId.has_value()) << c.name;
        // Tests both sides, since the EXPECT above records a mismatch and carries on.
        if (got && c.wantId) {
            EXPECT_EQ(got->act.id, *c.wantId) << c.name;
            EXPECT_EQ(got->minutes, c.wantMinutes) << c.name;
            EXPECT_EQ(got->act.how, "Out.") << c.name;
            EXPECT_EQ(got->act.category, "outdoors") << c.name;
            EXPECT_EQ(got->act.emoji, "⚡") << c.name;
            EXPECT_EQ(got->act.maxPerDay, 1) << c.name;
            EXPECT_EQ(got->act.from, 8) << c.name;
            EXPECT_EQ(got->act.to, 22) << c.name;
            EXPECT_EQ(got->act.weight, 6) << c.name;
        }
        EXPECT_EQ(rig.sync->state().byoaiAppliedNudgeIDs, c.wantAck) << c.name;
        if (!c.wantAck.isEmpty()) {
            // The client sends the acknowledgement as a request of its own to the same path, and
            // it may still be on its way when exchange() returns.
            ASSERT_TRUE(waitFor([&] { return rig.relay->requestsTo(kMailbox).size() == 2; })) << c.name;
            const QJsonObject ack = rig.sent(1);
            EXPECT_EQ(ack.value("ackNudgeIds").toArray(), QJsonArray::fromStringList(c.wantAck)) << c.name;
            EXPECT_EQ(ack.value("sinceSeq").toInteger(), 4) << c.name;
            // Tells the acknowledgement from a full exchange, which reports the home status.
            EXPECT_FALSE(ack.contains("homeStatus")) << c.name;
        }
        // The same reply again: nothing acts twice, nothing is acknowledged again.
        const qsizetype before = rig.relay->requestsTo(kMailbox).size();
        // No new reply is scripted, so the relay delivers the same nudges again. The ids kept in
        // the state are what stops a lock from starting a second time.
        EXPECT_FALSE(rig.exchange()) << c.name << " redelivered";
        // With an acknowledgement the total goes from 2 to 3, without one from 1 to 2: just the
        // exchange itself is added.
        EXPECT_EQ(rig.relay->requestsTo(kMailbox).size(), before + 1) << c.name << ": no second acknowledgement";
        EXPECT_EQ(rig.sync->state().byoaiAppliedNudgeIDs, c.wantAck) << c.name;
    }
}

TEST(AiMailbox, TitlesAndBodiesAreCutAtTheDoor) {
    // All of it within the reply's 1 MiB.
    MailboxRig rig;
    const QString huge(50000, QLatin1Char('t'));
    QJsonObject lock = nudge("big", huge);
    lock.insert("body", huge);
    QJsonArray deck;
    const QString title(400, QLatin1Char('m')), how(5000, QLatin1Char('h'));
    // 150 missions of 5,800 letters are 870,000 bytes. With the nudge's 100,000 and the JSON
    // around them the reply comes to about 975,000, below the 1,048,576 of 1 MiB, so the cuts are
    // made to the fields and not forced by the size of the reply.
    for (int i = 0; i < 150; ++i) deck.append(QJsonObject{{"title", title}, {"how", how}, {"category", title}});
    rig.answer({{"ok", true}, {"seq", 1}, {"nudges", QJsonArray{lock}}, {"missionDeck", deck}});
    const auto got = rig.exchange();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->act.name.size(), 300);
    EXPECT_EQ(got->act.how.size(), 4096);
    const QList<Activity> &missions = rig.sync->state().byoaiMissionActivities;
    EXPECT_EQ(missions.size(), 100) << "a deck keeps its first hundred missions";
    EXPECT_EQ(missions.first().name.size(), 300);
    EXPECT_EQ(missions.first().how.size(), 4096);
    // Just a bound, because a category that the catalog doesn't know, such as this one, can be
    // replaced by a fallback.
    EXPECT_LE(missions.first().category.size(), 300);
}

TEST(AiMailbox, EightyOneIdsKeepTheNewest80AndTheRequestRepeatsTheLast30) {
    MailboxRig rig;
    QJsonArray many;
    QStringList ids;
    for (int i = 0; i < 81; ++i) {
        ids << QString("n%1").arg(i);
        // Not lock-now, so these nudges are only noted and acknowledged.
        many.append(QJsonObject{{"id", ids.last()}, {"title", "Hi"}});
    }
    rig.answer({{"ok", true}, {"nudges", many}});
    rig.exchange();
    // The ids run from n0 to n80. Dropping the oldest leaves n1 to n80, which is 80 of them in
    // order of arrival.
    EXPECT_EQ(rig.sync->state().byoaiAppliedNudgeIDs, ids.mid(1));
    // A reply without nudges adds no ids and asks for no acknowledgement, so the last request is
    // the exchange itself.
    rig.answer({{"ok", true}});
    rig.exchange();
    // Counted from the end, since the acknowledgement of the first reply is in the list too. The
    // ids from n51 to n80 are the newest 30.
    const QJsonObject next = rig.sent(rig.relay->requestsTo(kMailbox).size() - 1);
    EXPECT_EQ(next.value("ackNudgeIds").toArray(), QJsonArray::fromStringList(ids.mid(51)));
}

TEST(AiMailbox, APassDuringAnExchangeSendsNothing) {
    MailboxRig rig;
    rig.relay->script(kMailbox, with(200, R"({"ok":true,"seq":8,"missionDeck":[{"title":"Run"}]})", true));
    bool firstDone = false;
    rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, catalog(),
                               [&](std::optional<RelayClient::Lockout>) { firstDone = true; });
    // Goes on only once the relay holds the request, so the first exchange is certainly under way
    // when the second is tried.
    ASSERT_TRUE(waitFor([&] { return rig.relay->heldCount() == 1; }));
    EXPECT_TRUE(rig.sync->mailboxInFlight());
    bool secondCalled = false;
    // Starts out filled, so that finding it empty later proves the handler was given nothing, not
    // merely that nobody wrote to it.
    std::optional<RelayClient::Lockout> second = RelayClient::Lockout{};
    rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, catalog(), [&](std::optional<RelayClient::Lockout> l) {
        secondCalled = true;
        second = l;
    });
    // No events have run since the call, so the handler must have been called from inside it.
    EXPECT_TRUE(secondCalled) << "the handler is called at once";
    EXPECT_FALSE(second);
    rig.relay->release();
    ASSERT_TRUE(waitFor([&] { return firstDone; }));
    // Still one request after the first exchange has ended: the second pass was dropped, not
    // queued for later.
    EXPECT_EQ(rig.relay->requestsTo(kMailbox).size(), 1);
    EXPECT_EQ(rig.sync->state().byoaiLastSeq, 8);
    EXPECT_FALSE(rig.sync->mailboxInFlight());
}

TEST(AiMailbox, SwitchedOffOrWithoutAToken) {
    {  // Off: nothing is sent.
        MailboxRig rig;
        // The address and the token stay in place, so the switch alone is what holds the exchange
        // back.
        rig.defaults.setBool("byoai.enabled.v1", false);
        EXPECT_FALSE(rig.exchange());
        EXPECT_TRUE(rig.relay->requests.isEmpty());
    }
    {  // No token: the worker's registration first, then the exchange with its token.
        MailboxRig rig;
        rig.secrets.values.clear();
        rig.relay->script("/register", with(200, R"({"token":"worker-token-99"})"));
        rig.answer({{"ok", true}, {"seq", 2}});
        rig.exchange();
        ASSERT_EQ(rig.relay->requestsTo(kMailbox).size(), 1);
        // The exchange must carry the token that the registration just handed out, in the same
        // pass and without being asked again.
        EXPECT_EQ(rig.relay->requestsTo(kMailbox)[0].headers.value("authorization"), "Bearer worker-token-99");
        EXPECT_EQ(rig.sync->state().byoaiLastSeq, 2);
    }
    {  // No token and a store that keeps none: one registration, no exchange, no loop.
        MailboxRig rig;
        rig.secrets.values.clear();
        rig.secrets.refuseWrites = true;
        rig.relay->script("/register", with(500, "{}"));
        // The handler has to be called even though the registration brings no token; otherwise
        // exchange() would wait out its 20 seconds and fail.
        EXPECT_FALSE(rig.exchange());
        EXPECT_EQ(rig.relay->requestsTo("/register").size(), 1);
        EXPECT_TRUE(rig.relay->requestsTo(kMailbox).isEmpty());
        EXPECT_FALSE(rig.sync->mailboxInFlight());
    }
    {  // A worker address over plain http to another computer: no token leaves.
        MailboxRig rig;
        // The link stays on and its token stored, so only the address can be the reason to refuse.
        rig.defaults.setString("byoai.worker_url.v1", "http://worker.example.invalid");
        EXPECT_FALSE(rig.exchange());
        EXPECT_TRUE(rig.relay->requests.isEmpty());
    }
    {  // A store still loading: the exchange waits for it, then goes with its token.
        MailboxRig rig(/*storeLoaded=*/false);
        rig.answer({{"ok", true}, {"seq", 5}});
        bool done = false;
        rig.sync->syncBYOAIMailbox("elastic", {}, std::nullopt, catalog(),
                                   [&](std::optional<RelayClient::Lockout>) { done = true; });
        // Gives a request sent too early the chance to reach the relay before the check that there
        // is none.
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.relay->requests.isEmpty());
        // The waiting exchange has to resume by itself from here, as nobody calls it again.
        rig.secrets.becomeReady();
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_EQ(rig.relay->requestsTo(kMailbox).size(), 1);
        EXPECT_EQ(rig.relay->requestsTo(kMailbox)[0].headers.value("authorization"), "Bearer ai-token-1");
        EXPECT_EQ(rig.sync->state().byoaiLastSeq, 5);
        EXPECT_FALSE(rig.sync->mailboxInFlight());
    }
}

TEST(AiMailbox, AClientClosedWhileTheWorkersTokenIsBeingWrittenIsNotCalledBack) {
    MailboxRig rig;
    // Declared before the client and so destroyed after it. The queued write also needs the store
    // alive once the client has gone.
    LateWritingStore late;
    DispatchSyncSetup setup = rig.setup();
    setup.secrets = &late;
    auto client = std::make_unique<DispatchSync>(setup);
    rig.relay->script("/register", with(200, R"({"token":"worker-token-99"})"));
    bool answered = false;
    client->syncBYOAIMailbox("elastic", {}, std::nullopt, catalog(),
                             [&](std::optional<RelayClient::Lockout>) { answered = true; });
    // One pending write means that the registration was answered and its token handed to the
    // store, the moment at which the client is to be closed.
    ASSERT_TRUE(waitFor([&] { return late.pending.size() == 1; }));
    client.reset();
    // Runs the callback the client left with the store. The client no longer exists, so that
    // callback must notice this and touch nothing of it.
    late.finishWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(late.values.value("byoai.bearer_token.v1"), "worker-token-99") << "the token is kept";
    EXPECT_FALSE(answered);
    // Without a client nobody is left to use the new token, so no exchange may follow the
    // registration.
    EXPECT_TRUE(rig.relay->requestsTo(kMailbox).isEmpty());
}

TEST(AiMailbox, EachSettingSaysItChangedAndATokenAgainWhenTheStoreHasKeptIt) {
    MailboxRig rig;
    LateWritingStore late;
    DispatchSyncSetup setup = rig.setup();
    setup.secrets = &late;
    DispatchSync client(setup);
    int changes = 0;
    QObject::connect(&client, &DispatchSync::changed, [&] { ++changes; });
    std::optional<bool> kept;
    // The blanks around the token must not reach the store, which ends up with "t-9".
    client.setByoaiToken(" t-9 ", [&](bool ok) { kept = ok; });
    EXPECT_EQ(changes, 1) << "said at once";
    // Empty rather than false: the outcome isn't known until the store has finished writing.
    EXPECT_FALSE(kept);
    late.finishWrites();
    EXPECT_EQ(kept, true);
    EXPECT_EQ(changes, 2) << "said again when kept";
    EXPECT_EQ(late.values.value("byoai.bearer_token.v1"), "t-9");
    // Enabling and the address don't go through the late store, so each is announced once, where
    // the token is announced twice.
    client.setByoaiEnabled(false);
    EXPECT_EQ(changes, 3);
    client.setByoaiWorkerURL("https://worker.example.test/");
    EXPECT_EQ(changes, 4);
}

TEST(AiMailbox, MissionsBecomeWheelActivities) {
    // Handed to the parser as the current time, so expiry can be tested to the second.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC);
    Catalog noOutdoors = catalog();
    noOutdoors.categories.remove("outdoors");
    const QJsonArray missions{
        QJsonObject{{"title", "walk the dog!!"}, {"minutes", 20}, {"category", "Outdoors"}},
        QJsonObject{{"title", "?!?"}},
        QJsonObject{{"title", "   "}},
        QJsonObject{{"title", "Gone"}, {"expires_at", MicrowaveISO::formatDate(now.addSecs(-1))}},
        QJsonObject{{"title", "Due now"}, {"expires_at", MicrowaveISO::formatDate(now)}},
        QJsonObject{{"title", "Later"}, {"expires_at", "next tuesday"}, {"id", " byoai-later "}, {"emoji", " 🧹 "}},
        QJsonObject{{"title", "Fractional"},
                    {"expires_at", "2026-12-14T09:00:01.500Z"},
                    {"id", "desk"},
                    {"how", " Sit. "},
                    {"minutes", 7.9},
                    {"category", "rest"}},
        QJsonObject{{"title", "(Stretch both arms and legs slowly now)"}},
    };
    const QList<Activity> got = DispatchSync::parseBYOAIMissionActivities(missions, noOutdoors, now);
    // Eight missions go in and five come out. The blank title is dropped, and so are the missions
    // that ended a second ago or end exactly now. An expiry that can't be read as a date doesn't
    // drop its mission.
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[0].id, "byoai-walk-the-dog");
    EXPECT_EQ(got[0].how, "20-minute offline mission.");
    // Daylight follows the category the mission asked for, in any letter case, not the one it
    // falls back to: this mission lands in "rest" and still needs daylight.
    EXPECT_EQ(got[0].daylight, true);
    EXPECT_EQ(got[0].category, "rest") << "outdoors is missing, home too: rest";
    EXPECT_EQ(got[0].emoji, "⚡");
    EXPECT_EQ(got[0].from, 6);
    EXPECT_EQ(got[0].to, 21);
    EXPECT_EQ(got[0].weight, 6);
    // A title with no letters or digits leaves nothing for the id, so a fixed word takes its
    // place.
    EXPECT_EQ(got[1].id, "byoai-mission");
    EXPECT_EQ(got[1].how, "25-minute offline mission.");
    EXPECT_EQ(got[1].daylight, true) << "no category reads as outdoors";
    EXPECT_EQ(got[2].id, "byoai-later") << "an id with the prefix keeps it";
    EXPECT_EQ(got[2].emoji, "🧹");
    EXPECT_EQ(got[3].id, "byoai-desk") << "an outside id gets the prefix";
    EXPECT_EQ(got[3].how, "Sit.");
    EXPECT_FALSE(got[3].daylight);
    EXPECT_EQ(got[3].category, "rest");
    // The cut is made by length and may fall inside a word: "stretch-both-arms-and-legs-s" is
    // exactly 28 characters and ends with the first letter of "slowly".
    EXPECT_EQ(got[4].id, "byoai-stretch-both-arms-and-legs-s") << "a slug has no dash in front and 28 characters at most";
    EXPECT_EQ(DispatchSync::parseBYOAIMissionActivities(missions, catalog(), now)[0].category, "outdoors");
}

// Converting a double outside the integer's range is undefined in C++, so the limits and the check
// for NaN have to come before the conversion.
TEST(AiMailbox, NumbersAreCheckedBeforeTheyBecomeWholeNumbers) {
    EXPECT_EQ(AiLinkValues::minutes(QJsonValue(std::nan(""))), 25);
    EXPECT_EQ(AiLinkValues::minutes(QJsonValue(-1e300)), 5);
    EXPECT_EQ(AiLinkValues::minutes(QJsonValue(std::numeric_limits<double>::infinity())), 90);
    // The fraction is cut off, not rounded: rounding would give 90.
    EXPECT_EQ(AiLinkValues::minutes(QJsonValue(89.99)), 89);
    EXPECT_FALSE(AiLinkValues::wholeNumber(QJsonValue(std::nan(""))));
    EXPECT_EQ(AiLinkValues::wholeNumber(QJsonValue(-1e300)), std::numeric_limits<qint64>::min());
    // This is 2^63, one more than the largest qint64. That largest value turns into the same
    // double, so a check that only asks for "greater than" would let it through to the conversion.
    EXPECT_EQ(AiLinkValues::wholeNumber(QJsonValue(9223372036854775808.0)), std::numeric_limits<qint64>::max());
    // This is 2^53 + 1, the first whole number a double can't hold. Passing through a double would
    // turn it into 9007199254740992, so integers must be read as integers.
    EXPECT_EQ(AiLinkValues::wholeNumber(QJsonValue(qint64(9007199254740993))), qint64(9007199254740993));
    EXPECT_EQ(AiLinkValues::reportedMinutes(std::nan("")), 25);
    EXPECT_EQ(AiLinkValues::reportedMinutes(1e300), 1000000);
    // Dropping the fraction would give 0; the expected -1 shows that this function rounds, unlike
    // minutes().
    EXPECT_EQ(AiLinkValues::reportedMinutes(-0.5), -1);
}

}  // namespace
