// The relay's HTTP client against a relay much faster than the program.
#include "relay_rig.h"
#include "sync/relay_credentials.h"

namespace {

TEST(RelayHttp, AFloodPastItsCapIsCutOffWithoutBeingHeldInMemory) {
    ensureApp();
    struct Case {
        QByteArray verb;
        QByteArray body;
        qint64 cap;
    };
    // A head check without a body and a full sync with one: Qt takes the two different ways.
    for (const Case &c : {Case{"GET", {}, qint64(1) << 20}, Case{"POST", "{}", qint64(8) << 20}}) {
        SCOPED_TRACE(c.verb.constData());
        ManualClock clock;
        RelayTransport transport(clock);
        FirehoseServer relay(qint64(100) << 20);  // 100 MB, chunked
        const qint64 bound = c.cap + (qint64(24) << 20);
        std::optional<RelayReply> reply;
        transport.send(c.verb, {RelayCredentialRules::joinPath(relay.url(), "/v1/x"), {}}, c.body,
                       RelayLimits{5000, 60000, c.cap}, [&](const RelayReply &r) { reply = r; });
        ASSERT_TRUE(waitFor([&] { return relay.bytesWritten() > 0 || relay.finished(); }));
        // The program's thread is held while the relay pours: whatever Qt reads
        // meanwhile waits in memory, so it may read only a little ahead.
        const qint64 pouredWhileHeld = relay.holdUntilWrittenOrStalled(bound);
        EXPECT_LT(pouredWhileHeld, bound) << "the reply was read ahead without bound";
        ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
        EXPECT_TRUE(reply->tooLarge);
        EXPECT_FALSE(reply->ok());
        EXPECT_TRUE(reply->body.isEmpty());
        ASSERT_TRUE(waitFor([&] { return relay.finished(); })) << "the request goes on past its cap";
        EXPECT_LT(relay.bytesWritten(), bound);
    }
}

}  // namespace
