#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

struct Folders {
    QTemporaryDir tmp;
    QString app() const { return tmp.filePath("app"); }
    QString runtime() const { return tmp.filePath("run"); }
    Folders() { QDir().mkpath(runtime()); }
};

TEST(SingleInstance, ALaterClaimHandsItsMessageToTheFirst) {
    int argc = 1;
    char name[] = "t";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    Folders f;

    SingleInstance first(f.app(), f.runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });
    EXPECT_TRUE(QFileInfo::exists(QDir(f.app()).filePath(".wrenfield.lock")));

    // The later start blocks on its socket, so it runs beside this event loop.
    auto later = std::async(std::launch::async, [&] {
        SingleInstance second(f.app(), f.runtime());
        return second.claim("reopen");
    });
    ASSERT_TRUE(pumpUntil([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got, QList<QByteArray>{"reopen"});

    // Another data folder is another program.
    SingleInstance other(f.tmp.filePath("elsewhere"), f.runtime());
    EXPECT_EQ(other.claim("reopen"), SingleInstance::Outcome::first);
    EXPECT_NE(other.socketPath(), first.socketPath());
}

TEST(SingleInstance, ALockAndSocketLeftByADeadProgramAreTakenOver) {
    int argc = 1;
    char name[] = "t";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    Folders f;

    // A process that has ended: its id is free.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);

    QDir().mkpath(f.app());
    QFile lock(QDir(f.app()).filePath(".wrenfield.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(gone) + "\nwrenfield\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance probe(f.app(), f.runtime());
    QFile stale(probe.socketPath());  // a socket path nobody listens on
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance fresh(f.app(), f.runtime());
    QString error;
    EXPECT_EQ(fresh.claim("reopen", &error), SingleInstance::Outcome::first) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace
