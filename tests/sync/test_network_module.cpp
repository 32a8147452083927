// Run with $WRENFIELD_MODULE_DIR naming a folder without the network module.
#include "platform/core/clock.h"
#include "sync/relay_transport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gmock/gmock.h>
#include <optional>

TEST(NetworkModule, WithoutItARequestEndsLaterInATransportErrorThatNamesIt) {
    int argc = 0;
    // Qt needs the application object before an event loop can run. It keeps a reference to argc,
    // which therefore has to outlive it.
    QCoreApplication app(argc, nullptr);
    SystemClock clock;
    RelayTransport transport(clock);
    std::optional<RelayReply> reply;
    bool sendReturned = false, doneBeforeReturn = false;
    int calls = 0;
    QEventLoop loop;
    transport.send("GET", {QUrl(QStringLiteral("https://relay.example/v1/head")), {}}, {}, {},
                   [&](const RelayReply &r) {
                       // While send() is still on the stack sendReturned is false, so an answer
                       // given from inside it is caught here.
                       doneBeforeReturn = !sendReturned;
                       ++calls;
                       reply = r;
                       loop.quit();
                   });
    sendReturned = true;
    // Had the reply already come, its quit() would have preceded exec() and been lost, and the
    // loop would never end.
    if (!reply) loop.exec();
    ASSERT_TRUE(reply);
    EXPECT_FALSE(doneBeforeReturn) << "the caller is answered from the event loop, not inside send()";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reply->transportError);
    EXPECT_FALSE(reply->ok());
    EXPECT_THAT(reply->errorText.toStdString(), testing::HasSubstr("network module"));
    EXPECT_THAT(reply->errorText.toStdString(), testing::HasSubstr("wrenfield-net.so"));
}
