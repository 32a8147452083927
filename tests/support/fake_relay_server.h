#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <mutex>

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
        bool cutShort = false;    // half the body sent (its whole length announced but with noLength), then closed
        QByteArray encoding;      // a Content-Encoding the body is already in
        bool noLength = false;    // no Content-Length: the connection's close ends the body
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

// A relay on 127.0.0.1 that answers one request with a chunked body of the
// given size (or with the given body and its length), written from a thread
// of its own as fast as the connection takes it: a peer much faster than the
// program, whatever the program's thread is doing. It stops at the end or
// when the connection closes.
class FirehoseServer {
public:
    explicit FirehoseServer(qint64 bodyBytes);
    explicit FirehoseServer(const QByteArray &body);
    ~FirehoseServer();

    QUrl url() const;
    qint64 bytesWritten() const { return written_.load(); }
    bool finished() const { return finished_.load(); }  // the connection ended, one way or the other

    // Blocks the calling thread (its event loop included) until `bytes` of the
    // body have gone out, the body has ended, or the peer has stopped taking
    // any (no room in the connection for a quarter of a second); returns the
    // bytes written by then.
    qint64 holdUntilWrittenOrStalled(qint64 bytes);

private:
    void run();
    void notify();

    void start();

    qint64 body_ = 0;
    QByteArray fixed_;  // a whole body, sent with its length
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<qint64> written_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    QThread *thread_ = nullptr;
};
