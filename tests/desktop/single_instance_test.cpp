#include "platform/instance/single_instance.h"

#include "platform/instance/unique_fd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

sockaddr_un addressOf(const QString &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min(sizeof address.sun_path - 1, size_t(name.size())));
    return address;
}

// A later start's end of the socket, worked by hand beside the event loop.
class RawClient {
public:
    bool connectTo(const QString &path) {
        const sockaddr_un address = addressOf(path);
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        return ::connect(fd_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    // Sends `bytes` as far as the socket takes them without waiting; the rest goes on with cutOff().
    void send(const QByteArray &bytes) {
        pending_ += bytes;
        push();
    }
    // Pushes on with the sending and reads past any answers; true once the other end has closed.
    bool cutOff() {
        push();
        char answers[64];
        for (;;) {
            const ssize_t n = ::recv(fd_.get(), answers, sizeof answers, MSG_DONTWAIT);
            if (n > 0) continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

private:
    void push() {
        while (!pending_.isEmpty()) {
            const ssize_t n =
                ::send(fd_.get(), pending_.constData(), size_t(pending_.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;
            pending_.remove(0, n);
        }
    }

    UniqueFd fd_;
    QByteArray pending_;
};

int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }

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
    struct Case {
        const char *what;
        int readLimitMs;
        QByteArray sent;
    };
    const Case cases[] = {
        {"an unfinished line past the read limit", 100, "wrenfield://sync?p=unfinish"},
        // The read limit is far off: the flood alone cuts it.
        {"a flood without a line end", 600000, QByteArray(SingleInstance::kLongestLine + 2, 'x')},
    };
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        first.setReadLimitMs(c.readLimitMs);
        RawClient slow;
        ASSERT_TRUE(slow.connectTo(first.socketPath()));
        slow.send(c.sent);
        ASSERT_TRUE(pumpUntil([&] { return slow.cutOff(); }));
        EXPECT_TRUE(got.isEmpty());
    }
}

TEST_F(SingleInstanceTest, EndingClosesTheSocketAndEveryConnectionItHolds) {
    const int before = openDescriptors();
    {
        RawClient client;
        {
            SingleInstance first(app(), runtime());
            ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
            QList<QByteArray> got;
            first.onMessage([&](const QByteArray &m) { got << m; });
            ASSERT_TRUE(client.connectTo(first.socketPath()));
            client.send("reopen\nwrenfield://sync?p=unfinish");
            ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
            EXPECT_FALSE(client.cutOff());
        }
        EXPECT_TRUE(client.cutOff());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SingleInstanceTest, OnlyThisUserReachesTheRunningProgram) {
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first.onMessage([&](const QByteArray &m) { got << m; });

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Past a socket file opened up to everyone, another user's process is still turned away.
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
    for (const QString &path : {tmp.path(), runtime()}) ::chmod(QFile::encodeName(path).constData(), 0711);
    ::chmod(QFile::encodeName(first.socketPath()).constData(), 0666);
    const sockaddr_un address = addressOf(first.socketPath());
    const pid_t other = ::fork();
    if (other == 0) {
        // 0: turned away unanswered, 1: answered, 2: could not connect.
        if (::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) ::_exit(2);
        ::send(fd, "reopen\n", 7, MSG_NOSIGNAL);
        char c;
        ::_exit(::recv(fd, &c, 1, 0) > 0 ? 1 : 0);
    }
    int status = -1;
    bool ended = false;
    ASSERT_TRUE(pumpUntil([&] { return ended || (ended = ::waitpid(other, &status, WNOHANG) == other); }))
        << "nobody closed on it";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: it could not connect, 1: it was answered";
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(SingleInstanceTest, ASocketPathTooLongStillLeavesTheFirstRunningAndSaysWhy) {
    SingleInstance first(app(), tmp.filePath(QString(120, QLatin1Char('r'))));
    QString error;
    EXPECT_EQ(first.claim("reopen", &error), SingleInstance::Outcome::first);
    EXPECT_TRUE(error.contains(first.socketPath())) << error.toStdString();
}

}  // namespace
