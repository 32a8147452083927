#include "platform/instance/single_instance.h"

#include "platform/instance/instance_lock.h"
#include "platform/instance/local_socket.h"
#include "platform/instance/unique_fd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <csignal>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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

    // Pushes on with the sending; true once all of it has gone, and then no more is sent.
    bool sentAll() {
        push();
        if (pending_.isEmpty()) ::shutdown(fd_.get(), SHUT_WR);
        return pending_.isEmpty();
    }
    // True once all of it has gone and the other end has read it.
    bool taken() {
        push();
        int unread = -1;
        return pending_.isEmpty() && ::ioctl(fd_.get(), SIOCOUTQ, &unread) == 0 && unread == 0;
    }
    // Counts the answer lines that have come; true once the other end has closed.
    bool readAnswers(qsizetype *answers) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n <= 0) return n == 0;
            *answers += QByteArrayView(chunk, n).count('\n');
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

// Where the open descriptors of process `pid` lead: a path, "socket:[inode]", "pipe:[inode]".
QSet<QString> descriptorTargets(const QString &pid = QStringLiteral("self")) {
    QSet<QString> out;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &n : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(fds.filePath(n)).constData(), target, sizeof target);
        if (size > 0) out << QString::fromLocal8Bit(target, size);
    }
    return out;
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

// A lock file that is no plain file of its own is never written through: the
// start fails, naming the file and why.
TEST_F(SingleInstanceTest, ALockFileThatIsNoPlainFileRefusesTheStartAndSaysWhy) {
    QDir().mkpath(app());
    const QString lock = QDir(app()).filePath(".wrenfield.lock");
    const QString mine = tmp.filePath("mine.txt");  // what a link leads to stays as it was
    QFile kept(mine);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("mine\n");
    kept.close();
    const struct {
        const char *what;
        std::function<void()> make;
        QString why;
    } cases[] = {
        {"a symbolic link", [&] { QFile::link(mine, lock); }, "it is a symbolic link"},
        {"a named pipe", [&] { ::mkfifo(QFile::encodeName(lock).constData(), 0600); }, "it is not a regular file"},
        {"a folder", [&] { QDir().mkdir(lock); }, QString::fromLocal8Bit(strerror(EISDIR))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lock);
        QDir().rmdir(lock);
        c.make();
        SingleInstance start(app(), runtime());
        QString error;
        EXPECT_EQ(start.claim("reopen", &error), SingleInstance::Outcome::failed);
        EXPECT_TRUE(error.contains(QStringLiteral("the lock file %1 can't be used (%2)").arg(lock, c.why)))
            << error.toStdString();
    }
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine\n");
}

// The owner a lock names is read from a whole first line: an id above zero and a start time.
TEST_F(SingleInstanceTest, TheLockNamesAnOwnerOnlyByAWholeRecord) {
    QDir().mkpath(app());
    const QString path = QDir(app()).filePath(".wrenfield.lock");
    const struct {
        QByteArray text;
        std::optional<std::pair<qint64, qint64>> owner;
    } cases[] = {
        {"4242 99\n", std::pair<qint64, qint64>{4242, 99}},
        {"1 0\nmore\n", std::pair<qint64, qint64>{1, 0}},
        {"", std::nullopt},
        {"0 99\n", std::nullopt},
        {"-5 99\n", std::nullopt},
        {"x 99\n", std::nullopt},
        {"4242 x\n", std::nullopt},
        {"4242\n99\n", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QFile lock(path);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(c.text);
        lock.close();
        const auto owner = InstanceLock(path).recordedOwner();
        ASSERT_EQ(owner.has_value(), c.owner.has_value());
        if (owner) {
            EXPECT_EQ(owner->pid, c.owner->first);
            EXPECT_EQ(owner->startTime, c.owner->second);
        }
    }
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

// A sender that sends its lines and ends, and only then reads, gets an answer to each line and then the end:
// an empty line is answered as any other, and answers that don't fit the socket go out as it empties.
TEST_F(SingleInstanceTest, EveryLineIsAnsweredAndTheConnectionClosesOnceTheAnswersAreOut) {
    const struct {
        const char *what;
        QByteArray sent;
        qsizetype lines;
    } cases[] = {
        {"one line", "x\n", 1},
        {"an empty line first", "\nx\n", 2},
        {"more answers than the socket holds", QByteArray("x\n").repeated(200000), 200000},
    };
    SingleInstance first(app(), runtime());
    ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
    first.setReadLimitMs(600000);
    qsizetype got = 0;
    first.onMessage([&](const QByteArray &) { ++got; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        got = 0;
        RawClient eager;
        ASSERT_TRUE(eager.connectTo(first.socketPath()));
        eager.send(c.sent);
        ASSERT_TRUE(pumpUntil([&] { return eager.sentAll() && got == c.lines; }));
        qsizetype answers = 0;
        EXPECT_TRUE(pumpUntil([&] { return eager.readAnswers(&answers); }));
        EXPECT_EQ(answers, c.lines);
    }
    // A line one over the longest may wait for its end: it is answered, and dropped.
    {
        RawClient slow;
        ASSERT_TRUE(slow.connectTo(first.socketPath()));
        slow.send(QByteArray(SingleInstance::kLongestLine + 1, 'x'));
        ASSERT_TRUE(pumpUntil([&] { return slow.taken(); }));
        slow.send("\n");
        got = 0;
        qsizetype answers = 0;
        ASSERT_TRUE(pumpUntil([&] { return slow.sentAll(); }));
        EXPECT_TRUE(pumpUntil([&] { return slow.readAnswers(&answers); }));
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(got, 0);
    }
    // One that leaves without reading its answers is let go at once.
    const int before = openDescriptors();
    {
        RawClient leaving;
        ASSERT_TRUE(leaving.connectTo(first.socketPath()));
        leaving.send(QByteArray("x\n").repeated(200000));
        got = 0;
        ASSERT_TRUE(pumpUntil([&] { return leaving.sentAll() && got == 200000; }));
    }
    EXPECT_TRUE(pumpUntil([&] { return openDescriptors() == before; }));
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
    QString socket;
    {
        RawClient client;
        {
            SingleInstance first(app(), runtime());
            ASSERT_EQ(first.claim("reopen"), SingleInstance::Outcome::first);
            socket = first.socketPath();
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
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// A process the program starts (a brief script that outlives it, say) holds none
// of its instance's descriptors: when the program ends, the folder is free.
TEST_F(SingleInstanceTest, AChildProcessHoldsNothingOfTheInstanceAndOutlivingItKeepsNoFolder) {
    const QSet<QString> before = descriptorTargets();
    auto first = std::make_unique<SingleInstance>(app(), runtime());
    ASSERT_EQ(first->claim("reopen"), SingleInstance::Outcome::first);
    QList<QByteArray> got;
    first->onMessage([&](const QByteArray &m) { got << m; });
    RawClient client;  // a connection the program holds open
    ASSERT_TRUE(client.connectTo(first->socketPath()));
    client.send("reopen\nwrenfield://sync?p=unfinish");
    ASSERT_TRUE(pumpUntil([&] { return !got.isEmpty(); }));
    const QSet<QString> instance = descriptorTargets() - before;
    ASSERT_TRUE(instance.contains(first->lockPath()));

    QProcess child;  // waits on its input until told to end
    child.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(child.waitForStarted());
    const QSet<QString> inherited = descriptorTargets(QString::number(child.processId())) & instance;
    EXPECT_TRUE(inherited.isEmpty()) << QStringList(inherited.begin(), inherited.end()).join(", ").toStdString();

    first.reset();  // the program ends; the child runs on
    SingleInstance next(app(), runtime());
    next.setHandOverBudgetMs(300);
    QString error;
    EXPECT_EQ(next.claim("reopen", &error), SingleInstance::Outcome::first) << error.toStdString();
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished());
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
    EXPECT_TRUE(error.contains(
        QStringLiteral("the socket %1 can't be made (the path is too long for a socket)").arg(first.socketPath())))
        << error.toStdString();
    // A later start can't reach it, and is refused rather than told it handed over.
    SingleInstance later(app(), tmp.filePath(QString(120, QLatin1Char('r'))));
    later.setHandOverBudgetMs(100);
    EXPECT_EQ(later.claim("reopen"), SingleInstance::Outcome::failed);
    // A socket's path fits while it leaves room for the address's closing zero.
    const QString base = tmp.path() + '/';
    for (const int size : {107, 108}) {
        SCOPED_TRACE(size);
        error.clear();
        const bool made = LocalSocket::listen(base + QString(size - base.size(), QLatin1Char('s')), &error).valid();
        EXPECT_EQ(made, size == 107);
        EXPECT_EQ(error, made ? QString() : QStringLiteral("the path is too long for a socket"));
    }
}

TEST_F(SingleInstanceTest, ALockNamingALiveProgramThatHoldsNothingDoesNotBlockTheStart) {
    // The id in the lock now names a live process of the same name (the id was
    // reused), in the form an older lock kept it and in the lock's own.
    QDir().mkpath(app());
    const QString name = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
    const QByteArray records[] = {
        QByteArray::number(::getpid()) + "\n" + name.toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n",
        QByteArray::number(::getpid()) + " 12345\n",
    };
    for (const QByteArray &record : records) {
        QFile lock(QDir(app()).filePath(".wrenfield.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(record);
        lock.close();
        SingleInstance fresh(app(), runtime());
        fresh.setHandOverBudgetMs(10000);
        QString error;
        EXPECT_EQ(fresh.claim("reopen", &error), SingleInstance::Outcome::first) << error.toStdString();
        // The lock now records this start: its id and start time.
        const auto owner = InstanceLock(fresh.lockPath()).recordedOwner();
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->pid, ::getpid());
        EXPECT_EQ(owner->startTime, InstanceLock::startTimeOf(::getpid()));
    }
}

TEST_F(SingleInstanceTest, ALiveOwnerThatDoesNotAnswerRefusesTheStartAndNamesTheFileToRemove) {
    QDir().mkpath(app());
    SingleInstance probe(app(), runtime());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    if (owner == 0) {
        // A program that holds the folder and hangs: no socket, never answers.
        InstanceLock lock(probe.lockPath());
        const char c = lock.tryTake() == InstanceLock::Outcome::taken ? 1 : 0;
        [[maybe_unused]] auto n = ::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    SingleInstance later(app(), runtime());
    later.setHandOverBudgetMs(300);
    QString error;
    EXPECT_EQ(later.claim("reopen", &error), SingleInstance::Outcome::failed);
    EXPECT_TRUE(error.contains(QStringLiteral("process %1").arg(owner))) << error.toStdString();
    EXPECT_TRUE(error.contains("remove " + later.lockPath())) << error.toStdString();

    // A holder whose socket answers only once it is set up (a first try read and closed unanswered) is still
    // reached.
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(later.socketPath());
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening.get(), 4), 0);
    later.setHandOverBudgetMs(10000);
    std::future<SingleInstance::Outcome> handed = std::async(std::launch::async, [&] { return later.claim("reopen"); });
    const auto lineFrom = [](const UniqueFd &fd) {
        QByteArray line;
        for (char c; !line.endsWith('\n') && ::recv(fd.get(), &c, 1, 0) == 1;) line += c;
        return line;
    };
    // The next try, within the wait; none when it has already given up (or thinks it handed over).
    const auto nextTry = [&] {
        pollfd p{listening.get(), POLLIN, 0};
        return UniqueFd(::poll(&p, 1, 10000) == 1 ? ::accept(listening.get(), nullptr, nullptr) : -1);
    };
    {
        const UniqueFd unread = nextTry();  // closed with the message unread
        pollfd in{unread.get(), POLLIN, 0};
        EXPECT_EQ(::poll(&in, 1, 10000), 1);
    }
    EXPECT_EQ(lineFrom(nextTry()), "reopen\n");  // read, then closed
    const UniqueFd answering = nextTry();
    EXPECT_EQ(lineFrom(answering), "reopen\n");
    EXPECT_EQ(::send(answering.get(), "ok\n", 3, MSG_NOSIGNAL), 3);
    EXPECT_EQ(handed.get(), SingleInstance::Outcome::handedOver);
    // One that takes the message and never answers is given up on once the wait is over.
    EXPECT_FALSE(LocalSocket::sendLines(later.socketPath(), "reopen", 50));
    listening.reset();
    QFile::remove(later.socketPath());

    // Once it has gone, however it went, the folder is free at once.
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    EXPECT_EQ(later.claim("reopen", &error), SingleInstance::Outcome::first) << error.toStdString();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderTheSocketGoesIntoAFolderOfOurOwn) {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR"), tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString own = tmp.filePath(QStringLiteral("wrenfield-%1").arg(::geteuid()));
    auto modeOf = [](const QString &p) {
        struct stat st {};
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QString error;
    // No runtime folder, or one that others may write to: our own, made private.
    const QString open = tmp.filePath("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    for (const QByteArray &runtime : {QByteArray(), QFile::encodeName(open), QFile::encodeName(tmp.filePath("gone"))}) {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(SingleInstance::privateRuntimeDir(&error), own) << error.toStdString();
        EXPECT_EQ(modeOf(own), 0700);
        EXPECT_TRUE(SingleInstance(app()).socketPath().startsWith(own + "/"));
    }
    // A private runtime folder is used as it is.
    const QString mine = tmp.filePath("mine");
    QDir().mkpath(mine);
    ::chmod(QFile::encodeName(mine).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mine));
    EXPECT_EQ(SingleInstance::privateRuntimeDir(&error), mine) << error.toStdString();
    // A name someone else took first is not used: a link, or a folder open to others.
    qunsetenv("XDG_RUNTIME_DIR");
    const struct {
        const char *what;
        std::function<void()> make;
        const char *why;
    } taken[] = {
        {"a link", [&] { QFile::link(open, own); }, "symbolic link"},
        {"an open folder", [&] { QDir().mkdir(own), ::chmod(QFile::encodeName(own).constData(), 0755); },
         "other users may use it"},
    };
    for (const auto &t : taken) {
        SCOPED_TRACE(t.what);
        QDir(own).removeRecursively();
        QFile::remove(own);
        t.make();
        error.clear();
        EXPECT_TRUE(SingleInstance::privateRuntimeDir(&error).isEmpty());
        EXPECT_TRUE(error.startsWith(own + " can't hold the socket (") && error.contains(t.why)) << error.toStdString();
        // The program still starts alone on its folder, and says a later start won't reach it.
        SingleInstance first(app());
        EXPECT_EQ(first.claim("reopen", &error), SingleInstance::Outcome::first);
        EXPECT_TRUE(error.contains("a later start will not reach this one")) << error.toStdString();
        // Nor does it: a later start is refused, never told it handed over.
        SingleInstance later(app());
        later.setHandOverBudgetMs(100);
        EXPECT_EQ(later.claim("reopen", &error), SingleInstance::Outcome::failed);
    }
    QFile::remove(own);
    // No folder of our own can be made (the temporary folder is a file): the start says why.
    QFile plain(tmp.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("TMPDIR", QFile::encodeName(plain.fileName()));
    error.clear();
    EXPECT_TRUE(SingleInstance::privateRuntimeDir(&error).isEmpty());
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(ENOTDIR)))) << error.toStdString();
    // A temporary folder that doesn't exist: our own goes into /tmp, never beside the working folder.
    qputenv("TMPDIR", QFile::encodeName(tmp.filePath("missing")));
    const QString inTmp = QStringLiteral("/tmp/wrenfield-%1").arg(::geteuid());
    const bool hadOne = QFileInfo::exists(inTmp);
    const QString cwd = QDir::currentPath();
    QDir().mkpath(tmp.filePath("cwd"));
    QDir::setCurrent(tmp.filePath("cwd"));
    EXPECT_EQ(SingleInstance::privateRuntimeDir(&error), inTmp) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("wrenfield-%1").arg(::geteuid())));
    QDir::setCurrent(cwd);
    if (!hadOne) QDir().rmdir(inTmp);
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    if (xdg.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", xdg);
}

TEST_F(SingleInstanceTest, AStartHandsNothingToASocketOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
    // Another user listens where this user's program would, and answers "ok".
    const QString shared = tmp.filePath("shared");
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0711);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    SingleInstance probe(app(), shared);
    const sockaddr_un address = addressOf(probe.socketPath());
    int heard[2], listening[2];
    ASSERT_EQ(::pipe(heard), 0);
    ASSERT_EQ(::pipe(listening), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        if (::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) ::_exit(3);
        ::chmod(address.sun_path, 0666);
        if (::listen(fd, 4) != 0) ::_exit(4);
        [[maybe_unused]] auto w = ::write(listening[1], "l", 1);
        const int c = ::accept(fd, nullptr, nullptr);
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) ::send(c, "ok\n", 3, MSG_NOSIGNAL);
        const char got = n > 0 ? 1 : 0;
        w = ::write(heard[1], &got, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(listening[0], &c, 1), 1);
    SingleInstance start(app(), shared);
    QString error;
    EXPECT_EQ(start.claim("wrenfield://sync?p=secret", &error), SingleInstance::Outcome::first);
    EXPECT_TRUE(error.contains("another user's")) << error.toStdString();
    ASSERT_EQ(::read(heard[0], &c, 1), 1);
    EXPECT_EQ(c, 0) << "the other user's socket received the link";
    ::waitpid(other, nullptr, 0);
    for (int fd : {heard[0], heard[1], listening[0], listening[1]}) ::close(fd);
}

}  // namespace
