// The relay's HTTP client against a relay much faster than the program.
#include "relay_rig.h"
#include "sync/relay_credentials.h"

namespace {

TEST(RelayHttp, AFloodPastItsCapIsCutOffWithoutBeingHeldInMemory) {
    ensureApp();
    ManualClock clock;
    RelayTransport transport(clock);
    FirehoseServer relay(qint64(100) << 20);  // 100 MB, chunked
    std::optional<RelayReply> reply;
    transport.send("GET", {RelayCredentialRules::joinPath(relay.url(), "/v1/head"), {}}, {},
                   RelayLimits{5000, 60000, qint64(1) << 20}, [&](const RelayReply &r) { reply = r; });
    ASSERT_TRUE(waitFor([&] { return relay.bytesWritten() > 0 || relay.finished(); }));
    // The program's thread is held while the relay pours: whatever Qt reads
    // meanwhile waits in memory, so it may read only a little ahead.
    const qint64 pouredWhileHeld = relay.holdUntilWrittenOrStalled(qint64(24) << 20);
    EXPECT_LT(pouredWhileHeld, qint64(24) << 20) << "the reply was read ahead without bound";
    ASSERT_TRUE(waitFor([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->tooLarge);
    EXPECT_FALSE(reply->ok());
    EXPECT_TRUE(reply->body.isEmpty());
    ASSERT_TRUE(waitFor([&] { return relay.finished(); })) << "the request goes on past its cap";
    EXPECT_LT(relay.bytesWritten(), qint64(24) << 20);
}

}  // namespace
