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
// transport's own reason; cut off when the body came short, or when after the
// status the transport broke (a connection closed, an HTTP/2 stream reset: Qt's
// ProtocolFailure) and the body is not known whole: by its announced length,
// or without one by being a whole JSON document.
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
    const QByteArray reply = R"({"ok":true,"seq":4})";
    const QByteArray half = reply.left(9);
    const qint64 length = reply.size();
    auto ended = [](int status, E error, const char *text, QByteArray body = {},
                    std::optional<qint64> announced = std::nullopt) {
        ExchangeEnd e;
        e.status = status;
        e.error = error;
        e.errorString = QString::fromLatin1(text);
        e.body = std::move(body);
        e.announced = announced;
        return e;
    };
    // A body only the connection's close ends: no length, no chunks.
    auto byClose = [&ended](QByteArray body) {
        ExchangeEnd e = ended(200, E::NoError, "", std::move(body));
        e.endedByClose = true;
        return e;
    };
    ExchangeEnd lateEnd = ended(200, E::NoError, "", half);
    lateEnd.late = true;
    const Case cases[] = {
        {"whole", ended(200, E::NoError, "", reply, length), 200, false, false, ""},
        {"whole, no length announced", ended(200, E::NoError, "", reply), 200, false, false, ""},
        {"a status Qt calls an error", ended(500, E::InternalServerError, "Internal Server Error"), 500, false, false,
         ""},
        {"a 400, Qt's invalid operation", ended(400, E::ProtocolInvalidOperationError, "Bad Request"), 400, false,
         false, ""},
        {"a 407, in Qt's proxy range", ended(407, E::ProxyAuthenticationRequiredError, "Proxy auth"), 407, false, false,
         ""},
        {"a protocol error without a status", ended(0, E::ProtocolInvalidOperationError, "Operation not supported"), 0,
         true, false, "Operation not supported"},
        {"a protocol failure without a status", ended(0, E::ProtocolFailure, "Invalid reply"), 0, true, false,
         "Invalid reply"},
        {"refused", ended(0, E::ConnectionRefusedError, "Connection refused"), 0, true, false, "Connection refused"},
        {"closed before any status", ended(0, E::RemoteHostClosedError, "Closed"), 0, true, false, "Closed"},
        {"closed mid-body", ended(200, E::RemoteHostClosedError, "Closed", half), 0, true, false, cut},
        {"the last error of the connection's range", ended(200, E::UnknownNetworkError, "?"), 0, true, false, cut},
        {"the first of the proxy's range", ended(200, E::ProxyConnectionRefusedError, "Proxy refused"), 0, true, false,
         cut},
        {"shorter than announced", ended(200, E::NoError, "", half, length), 0, true, false, cut},
        {"no length, chunks ended it mid-document", ended(200, E::NoError, "", half), 200, false, false, ""},
        {"the close ended it mid-document", byClose(half), 0, true, false, cut},
        {"the close ended it mid-array", byClose("[1, "), 0, true, false, cut},
        {"the close ended a whole document", byClose(reply), 200, false, false, ""},
        {"the close ended a document and a line break", byClose(reply + "\r\n"), 200, false, false, ""},
        {"the close ended an empty body", byClose({}), 200, false, false, ""},
        {"the close ended a body that is no JSON", byClose("<html>"), 200, false, false, ""},
        {"late", lateEnd, 0, true, true, late},
        {"cancelled without a status", ended(0, E::OperationCanceledError, "Cancelled"), 0, true, true, late},
        {"Qt's silence timer", ended(0, E::TimeoutError, "Timed out"), 0, true, true, late},
        // An HTTP/2 stream reset after the status.
        {"reset after the status, no body", ended(200, E::ProtocolFailure, "HTTP/2 protocol error"), 0, true, false,
         cut},
        {"reset mid-body, no length", ended(200, E::ProtocolFailure, "HTTP/2 protocol error", half), 0, true, false,
         cut},
        {"reset mid-body, length announced", ended(200, E::ProtocolFailure, "HTTP/2 protocol error", half, length), 0,
         true, false, cut},
        {"reset after the whole announced body", ended(200, E::ProtocolFailure, "HTTP/2 protocol error", reply, length),
         200, false, false, ""},
        {"reset after a whole JSON body, no length", ended(200, E::ProtocolFailure, "HTTP/2 protocol error", reply),
         200, false, false, ""},
        {"reset, body longer than announced", ended(200, E::ProtocolFailure, "?", reply, length - 1), 0, true, false,
         cut},
        {"reset with an internal error after a 200", ended(200, E::InternalServerError, "Internal server error", half),
         0, true, false, cut},
        // The status's own errors begin at 400: a broken body of an error status is said by that status.
        {"closed mid-body of a 399", ended(399, E::RemoteHostClosedError, "Closed", half), 0, true, false, cut},
        {"closed mid-body of a 400", ended(400, E::RemoteHostClosedError, "Closed", half), 400, false, false, ""},
        {"a 500 shorter than announced", ended(500, E::RemoteHostClosedError, "Closed", half, length), 0, true, false,
         cut},
    };
    for (const Case &c : cases) {
        RelayReply r;
        c.end.judge(r);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.transportError, c.transport) << c.name;
        EXPECT_EQ(r.timedOut, c.timedOut) << c.name;
        EXPECT_EQ(r.errorText, c.text) << c.name;
        EXPECT_FALSE(r.tooLarge) << c.name;
        EXPECT_EQ(r.body, c.transport ? QByteArray() : c.end.body) << c.name << ": the body only of a reply taken";
    }
    RelayReply over;
    ExchangeEnd overCap = ended(200, E::OperationCanceledError, "Cancelled");
    overCap.tooLarge = true;
    overCap.judge(over);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_FALSE(over.transportError) << "a body past its cap is said by its size alone";
    EXPECT_TRUE(over.errorText.isEmpty());
}

}  // namespace
