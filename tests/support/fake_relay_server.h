#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A relay (and AI-link worker) on 127.0.0.1, on a port of its own, that
// answers each path as scripted and records every request. Nothing here waits
// on time: a held reply goes out when the test releases it, a trickled body
// one piece each time the test asks.
class FakeRelayServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray location;      // a redirect's target
        bool hold = false;        // answered only on release()
        bool hang = false;        // never answered
        bool closeEarly = false;  // the connection closes without an answer
        bool trickle = false;     // headers at once, then one byte per trickleNext()
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;
    };

    FakeRelayServer();
    ~FakeRelayServer() override;

    QUrl url() const;
    void script(const QByteArray &path, const Reply &reply) { replies_[path] = reply; }

    // Answers every held request (oldest first) with its script at that moment.
    void release();
    int heldCount() const { return int(held_.size()); }
    // Sends one more byte of each trickled body; true while any is left.
    bool trickleNext();

    QList<Request> requests;
    QList<Request> requestsTo(const QByteArray &path) const;

signals:
    void requestArrived();

private:
    struct Pending {
        QPointer<QTcpSocket> socket;
        QByteArray path;
    };
    struct Trickle {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QHash<QByteArray, Reply> replies_;
    QList<Pending> held_;
    QList<Trickle> trickles_;
};
