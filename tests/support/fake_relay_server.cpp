/*
 * Runs two HTTP servers on the loopback address. The first lives on the event loop: bytes gather
 * per socket until a request is whole, which is then recorded, matched to its path's script and
 * answered, held or left open. The second uses plain sockets and a worker thread, so it can keep
 * writing while the caller's thread is blocked; atomics and a condition variable carry its
 * progress across. Each takes a port picked by the system during construction.
 */
#include "fake_relay_server.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeRelayServer::FakeRelayServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // The buffers are keyed by pointer, so the entry goes before the socket does; a
                // later socket at the same address would otherwise start with old bytes.
                buffers_.remove(s);
                s->deleteLater();
            });
        }
    });
}

FakeRelayServer::~FakeRelayServer() = default;

QUrl FakeRelayServer::url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

QList<FakeRelayServer::Request> FakeRelayServer::requestsTo(const QByteArray &path) const {
    QList<Request> out;
    for (const Request &r : requests)
        if (r.path == path) out << r;
    return out;
}

void FakeRelayServer::readFrom(QTcpSocket *socket) {
    QByteArray &buf = buffers_[socket];
    buf += socket->readAll();
    for (;;) {
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        Request r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // The body may still be on its way; the bytes stay buffered and the head is parsed afresh
        // on the next read. With the head ending at 40 and a length of 5, it takes 49 bytes.
        if (buf.size() < end + 4 + length) return;
        r.body = buf.mid(end + 4, length);
        buf.remove(0, end + 4 + length);
        requests << r;
        // Copied before the signal, so a slot called directly that changes the script affects
        // later requests and not this one, unless it is held; an unscripted path gets 404.
        const Reply reply = replies_.value(r.path, Reply{404, "{}"});
        emit requestArrived();
        if (reply.hang) continue;
        if (reply.hold) {
            held_ << Pending{socket, r.path};
            continue;
        }
        answer(socket, reply);
    }
}

void FakeRelayServer::answer(QTcpSocket *socket, const Reply &reply) {
    if (!socket) return;
    if (reply.closeEarly) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    head += "Content-Type: application/json\r\nConnection: close\r\n";
    if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
    if (!reply.encoding.isEmpty()) head += "Content-Encoding: " + reply.encoding + "\r\n";
    if (!reply.noLength) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "\r\n";
    if (reply.cutShort) {
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    if (reply.trickle) {
        socket->write(head);
        trickles_ << Trickle{socket, reply.body};
        return;
    }
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}

void FakeRelayServer::release() {
    const QList<Pending> held = std::move(held_);
    held_.clear();
    for (const Pending &p : held) {
        Reply r = replies_.value(p.path, Reply{404, "{}"});
        r.hold = false;
        answer(p.socket, r);
    }
}

bool FakeRelayServer::trickleNext() {
    bool more = false;
    for (Trickle &t : trickles_) {
        // Finished entries stay in the list and are passed over. For "{}" the first call sends one
        // byte and returns true, the second sends the last, closes and returns false.
        if (!t.socket || t.rest.isEmpty()) continue;
        t.socket->write(t.rest.left(1));
        t.rest.remove(0, 1);
        if (t.rest.isEmpty())
            t.socket->disconnectFromHost();
        else
            more = true;
    }
    return more;
}

// ---- FirehoseServer --------------------------------------------------------------------

FirehoseServer::FirehoseServer(qint64 bodyBytes) : body_(bodyBytes) { start(); }

FirehoseServer::FirehoseServer(const QByteArray &body) : fixed_(body) { start(); }

void FirehoseServer::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed address asks for port 0, a free one, and getsockname reads back which it was.
    // Listening starts before the thread, so a client may connect as soon as the constructor
    // returns.
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(listener_, 4) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
    thread_ = QThread::create([this] {
        run();
        finished_ = true;
        notify();
    });
    thread_->start();
}

FirehoseServer::~FirehoseServer() {
    stop_ = true;
    // The thread uses the listener until it ends, so it is joined before the descriptor is closed.
    thread_->wait();
    delete thread_;
    ::close(listener_);
}

QUrl FirehoseServer::url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

void FirehoseServer::notify() {
    // The state is changed outside the lock; taking it here keeps a wake-up from falling between
    // the waiter's check and its sleep.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

qint64 FirehoseServer::holdUntilWrittenOrStalled(qint64 bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ >= bytes || finished_ || stalled_; });
    return written_;
}

void FirehoseServer::run() {
    // Polls in short steps so that the destructor can stop a thread that waits
    // for a peer; a peer that takes nothing for five steps has stalled.
    auto waitFor = [this](int fd, short events) {
        // True only when the wanted event is ready; a poll error, a hang-up alone or stop_ gives
        // false. A stall is only announced and the wait goes on, so a peer that resumes still gets
        // the rest.
        pollfd p{fd, events, 0};
        for (int idle = 0; !stop_; ++idle) {
            const int r = ::poll(&p, 1, 50);
            if (r > 0) return (p.revents & events) != 0;
            if (r < 0) return false;
            if (idle == 5 && events == POLLOUT) {
                stalled_ = true;
                notify();
            }
        }
        return false;
    };
    if (!waitFor(listener_, POLLIN)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    QByteArray request;
    char buf[4096];
    while (!request.contains("\r\n\r\n") && waitFor(fd, POLLIN)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, n);
    }
    if (!fixed_.isEmpty()) {
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(fixed_.size()) + "\r\n\r\n";
        for (const QByteArray &part : {head, fixed_}) {
            for (qsizetype at = 0; at < part.size();) {
                if (!waitFor(fd, POLLOUT)) break;
                // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which by
                // default would end the test process.
                const ssize_t n = ::send(fd, part.constData() + at, size_t(part.size() - at), MSG_NOSIGNAL);
                if (n <= 0) break;
                at += n;
                written_ += n;
            }
        }
        ::close(fd);
        return;
    }
    QByteArray out =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
        "Connection: close\r\n\r\n";
    constexpr qint64 chunk = 64 * 1024;
    // Each chunk is its size in hex, the data and a line end; 65536 is "10000". A body of 100000
    // bytes goes out as one such piece and a last chunk of 34464, "86a0".
    const QByteArray piece = QByteArray::number(chunk, 16) + "\r\n" + QByteArray(chunk, 'x') + "\r\n";
    qint64 left = body_;
    bool open = true;
    auto sendAll = [&](const QByteArray &bytes) {
        qsizetype at = 0;
        while (open && at < bytes.size()) {
            if (!waitFor(fd, POLLOUT)) {
                open = false;
                break;
            }
            const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                open = false;
            else
                at += n;
        }
    };
    sendAll(out);
    while (open && left > 0) {
        sendAll(left >= chunk ? piece : QByteArray::number(left, 16) + "\r\n" + QByteArray(left, 'x') + "\r\n");
        if (open) {
            // Counted only after the whole chunk has gone, and without its framing, so the total
            // is body bytes.
            written_ += qMin(chunk, left);
            left -= qMin(chunk, left);
            notify();
        }
    }
    // A zero-size chunk tells the client the body is complete; after a broken connection it is
    // left out.
    if (open) sendAll("0\r\n\r\n");
    ::close(fd);
}
