/*
 * Turns a path into a Unix-domain address, then either binds a listener to it or connects to one
 * and trades lines with it. The sockets never block, so poll does the waiting: connectWithin()
 * keeps one deadline for the whole connection, while sendLines() starts a new one for each round
 * of its exchange. A client connects, checks the listener's user and only then sends.
 */
#include "platform/instance/local_socket.h"

#include <QDeadlineTimer>
#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace LocalSocket {

namespace {

// The socket address for `path`, if it fits one.
std::optional<sockaddr_un> addressOf(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= leaves a byte for the closing zero that the zeroed struct supplies: a 108-byte
    // sun_path takes names up to 107 bytes. A zero inside the name would cut it short for chmod
    // and unlink, which read it as a C string.
    if (name.isEmpty() || name.contains('\0') || size_t(name.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}

const sockaddr *asAddress(const sockaddr_un &address) { return reinterpret_cast<const sockaddr *>(&address); }

UniqueFd newSocket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

// poll takes a negative timeout as no limit, and remainingTime() is -1 for a timer that never
// expires; clamped to 0, poll looks once and returns.
int remainingMs(const QDeadlineTimer &deadline) { return int(std::max<qint64>(0, deadline.remainingTime())); }

// Waits for `p`'s events until `deadline`; false when it passes first or poll fails.
bool waitFor(pollfd &p, const QDeadlineTimer &deadline) {
    for (;;) {
        // The time left is worked out again after each signal, so interruptions can't stretch the
        // wait.
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

bool connectWithin(int fd, const sockaddr_un &address, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::connect(fd, asAddress(address), sizeof address) == 0) return true;
        // An interrupted connect carries on in the background, so it is waited for like one in
        // progress instead of being called again. Becoming writable only means it has ended;
        // SO_ERROR tells whether it succeeded.
        if (errno == EINPROGRESS || errno == EINTR) {
            pollfd p{fd, POLLOUT, 0};
            if (!waitFor(p, deadline)) return false;
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        // Anything but a full backlog (nobody listening, no such file) is final.
        if (errno != EAGAIN || deadline.hasExpired()) return false;
        ::poll(nullptr, 0, std::min(10, remainingMs(deadline)));
    }
}

}  // namespace

UniqueFd listen(const QString &path, QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return UniqueFd();
    };
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) return fail(QStringLiteral("the path is too long for a socket"));
    UniqueFd fd = newSocket();
    if (!fd.valid()) return fail(qt_error_string(errno));
    if (::bind(fd.get(), asAddress(*address), sizeof *address) != 0) return fail(qt_error_string(errno));
    // Nobody can connect before listen(), so the file is made user-only in time.
    if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        // Taken before unlink, which may overwrite errno. The file removed is the one bind has
        // just made.
        const QString why = qt_error_string(errno);
        ::unlink(address->sun_path);
        return fail(why);
    }
    return fd;
}

bool sendLines(const QString &path, const QByteArray &message, int waitMs, bool *foreign) {
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address) return false;
    UniqueFd fd = newSocket();
    if (!fd.valid() || !connectWithin(fd.get(), *address, waitMs)) return false;
    // Whoever listens there must be this user: a link may carry a relay token.
    if (!peerIsThisUser(fd.get())) {
        if (foreign) *foreign = true;
        return false;
    }

    const QByteArray out = message + '\n';
    // "a\nb" goes out as "a\nb\n" and needs two answers; an empty message still sends one line and
    // needs one.
    const qsizetype lines = message.count('\n') + 1;
    qsizetype sent = 0;
    QByteArray answers;
    qsizetype answered = 0;
    // Answers are read while the message goes out, so neither side's buffer
    // can fill up and stall the other.
    while (answered < lines) {
        // POLLOUT is asked for only while bytes remain; an idle socket is nearly always writable,
        // and poll would return at once, over and over.
        pollfd p{fd.get(), short(POLLIN | (sent < out.size() ? POLLOUT : 0)), 0};
        if (!waitFor(p, QDeadlineTimer(waitMs))) return false;
        // Input comes before the hang-up check, so answers already queued when the other end
        // closes are still read.
        if (p.revents & POLLIN) {
            char chunk[4096];
            const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
            if (n == 0) return false;  // closed before answering every line
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            if (n > 0) {
                answers.append(chunk, n);
                // Counting line ends rather than reads copes with an answer split as "o" and
                // "k\n".
                answered += QByteArrayView(chunk, n).count('\n');
            }
        } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return false;
        }
        if (sent < out.size() && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(fd.get(), out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            if (n > 0) sent += n;
        }
    }
    // Only the first answer is looked at; the later ones just have to arrive.
    return answers.startsWith("ok");
}

// On the connecting side the kernel reports the credentials from when the listener called
// listen(), on the accepting side those from connect(). A failed query counts as another user.
bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

}  // namespace LocalSocket
