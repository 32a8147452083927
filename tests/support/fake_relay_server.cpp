#include "fake_relay_server.h"

#include <QHostAddress>

FakeRelayServer::FakeRelayServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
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
        if (buf.size() < end + 4 + length) return;
        r.body = buf.mid(end + 4, length);
        buf.remove(0, end + 4 + length);
        requests << r;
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
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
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
