#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the event loop until `done` holds (or a generous limit passes).
template <class F>
bool pumpUntil(F done) {
    QDeadlineTimer limit(10000);
    while (!done() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// An event loop, a data folder and a runtime folder of the test's own.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() { QDir().mkpath(runtime()); }
    QString app() const { return tmp.filePath("app"); }
    QString runtime() const { return tmp.filePath("run"); }

    int argc = 1;
    char name[2] = "t";
    char *argv[1] = {name};
    QCoreApplication loop{argc, argv};
    QTemporaryDir tmp;
};

TEST_F(SingleInstanceTest, ALaterClaimHandsItsMessageToTheFirst) {
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });
    EXPECT_TRUE(QFileInfo::exists(QDir(app()).filePath(".wrenfield.lock")));

    // The later start blocks on its socket, so it runs beside this event loop.
    auto later = std::async(std::launch::async, [&] {
        SingleInstance second(app(), runtime());
        return second.claim("reopen");
    });
    ASSERT_TRUE(pumpUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QList<QByteArray>{"reopen"});

    // Another data folder is another program.
    SingleInstance other(tmp.filePath("elsewhere"), runtime());
    EXPECT_EQ(other.claim("reopen"), SingleInstance::Outcome::first);
    EXPECT_NE(other.socketPath(), first.socketPath());
}

TEST_F(SingleInstanceTest, ALockAndSocketLeftByADeadProgramAreTakenOver) {
    // A process that has ended: its id is free.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);

    QDir().mkpath(app());
    QFile lock(QDir(app()).filePath(".wrenfield.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(gone) + "\nwrenfield\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance probe(app(), runtime());
    QFile stale(probe.socketPath());  // a socket path nobody listens on
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance fresh(app(), runtime());
    QString error;
    EXPECT_EQ(fresh.claim("reopen", &error), SingleInstance::Outcome::first) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(SingleInstanceTest, LinesCarryLinksInOrderAndALineOver64KiBIsDropped) {
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });

    const QByteArray longest(SingleInstance::kLongestLine, 'x');
    const QByteArray message = "wrenfield://spin\n" + longest + "x\n" + longest + "\nwrenfield://sync?p=e30";
    auto later = std::async(std::launch::async, [&] {
        SingleInstance second(app(), runtime());
        return second.claim(message);
    });
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 3; }));
    ASSERT_TRUE(pumpUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), SingleInstance::Outcome::handedOver);
    EXPECT_EQ(got, (QList<QByteArray>{"wrenfield://spin", longest, "wrenfield://sync?p=e30"}));
}

TEST_F(SingleInstanceTest, ASenderThatDoesNotFinishItsLineInTimeIsCutOffWithNothingDelivered) {
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    first.setReadLimitMs(100);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });

    QLocalSocket slow;
    bool cutOff = false;
    QObject::connect(&slow, &QLocalSocket::disconnected, [&] { cutOff = true; });
    slow.connectToServer(first.socketPath());
    ASSERT_TRUE(slow.waitForConnected(2000));
    slow.write("wrenfield://sync?p=unfinish");
    slow.flush();
    ASSERT_TRUE(pumpUntil([&] { return cutOff; }));
    EXPECT_TRUE(got.isEmpty());
}

}  // namespace
