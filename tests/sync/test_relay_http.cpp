// The relay's HTTP client against a relay much faster than the program.
#include "relay_rig.h"
#include "sync/net/exchange_end.h"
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

// What an exchange's end is said as: by its status when one came, else by the
// transport's own reason; cut off only when the body came short.
TEST(RelayHttp, AnExchangeIsSaidByItsStatusFirst) {
    using E = QNetworkReply::NetworkError;
    struct Case {
        const char *name;
        ExchangeEnd end;
        int status;  // as the reply gives it
        bool transport, timedOut;
        QString text;
    };
    const QString cut = "The relay's reply was cut off before its end.";
    const QString late = "No answer from the relay in time.";
    const Case cases[] = {
        {"whole", {200, E::NoError, ""}, 200, false, false, ""},
        {"a status Qt calls an error", {500, E::InternalServerError, "Internal Server Error"}, 500, false, false, ""},
        {"a 400, Qt's invalid operation", {400, E::ProtocolInvalidOperationError, "Bad Request"}, 400, false, false, ""},
        {"a 407, in Qt's proxy range", {407, E::ProxyAuthenticationRequiredError, "Proxy auth"}, 407, false, false, ""},
        {"a protocol error without a status", {0, E::ProtocolInvalidOperationError, "Operation not supported"},
         0, true, false, "Operation not supported"},
        {"a protocol failure without a status", {0, E::ProtocolFailure, "Invalid reply"}, 0, true, false,
         "Invalid reply"},
        {"refused", {0, E::ConnectionRefusedError, "Connection refused"}, 0, true, false, "Connection refused"},
        {"closed before any status", {0, E::RemoteHostClosedError, "Closed"}, 0, true, false, "Closed"},
        {"closed mid-body", {200, E::RemoteHostClosedError, "Closed"}, 0, true, false, cut},
        {"the last error of the connection's range", {200, E::UnknownNetworkError, "?"}, 0, true, false, cut},
        {"the first of the proxy's range", {200, E::ProxyConnectionRefusedError, "Proxy refused"}, 200, false, false,
         ""},
        {"shorter than announced", {200, E::NoError, "", false, false, true}, 0, true, false, cut},
        {"late", {200, E::NoError, "", false, true}, 0, true, true, late},
        {"cancelled without a status", {0, E::OperationCanceledError, "Cancelled"}, 0, true, true, late},
        {"Qt's silence timer", {0, E::TimeoutError, "Timed out"}, 0, true, true, late},
    };
    for (const Case &c : cases) {
        RelayReply r;
        c.end.judge(r);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.transportError, c.transport) << c.name;
        EXPECT_EQ(r.timedOut, c.timedOut) << c.name;
        EXPECT_EQ(r.errorText, c.text) << c.name;
        EXPECT_FALSE(r.tooLarge) << c.name;
    }
    RelayReply over;
    ExchangeEnd{200, E::OperationCanceledError, "Cancelled", true}.judge(over);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_FALSE(over.transportError) << "a body past its cap is said by its size alone";
    EXPECT_TRUE(over.errorText.isEmpty());
}

}  // namespace
