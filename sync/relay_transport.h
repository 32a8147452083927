#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Clock;
class QNetworkAccessManager;

// What came back from one request.
struct RelayReply {
    int status = 0;   // the HTTP status; 0 without an HTTP reply
    QByteArray body;  // empty unless the reply was read whole
    bool transportError = false;
    bool timedOut = false;  // no answer, or no whole answer, in time
    bool tooLarge = false;  // the body passed its cap
    QString errorText;      // for the status line, with transportError

    bool ok() const { return !transportError && !tooLarge && status >= 200 && status <= 299; }
};

// Sends the relay's and the worker's requests on its own network manager,
// made at the first request (until then nothing of the network stack is set up).
// Qt's transfer timeout only times silence, so a request also ends at a
// deadline, checked against the clock whenever data arrives; a body past its
// cap ends the request too. Redirects are followed only within the origin,
// so the Authorization header never travels to another host.
class RelayTransport : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int silenceMs = 12000;      // the longest pause between bytes
        qint64 deadlineMs = 60000;  // the longest whole request
        qint64 maxBody = 1 << 20;   // bytes
    };

    RelayTransport(const Clock &clock, QObject *parent = nullptr);
    ~RelayTransport() override;

    // `done` runs on the main thread, once, unless this object is gone by then.
    void send(const QByteArray &verb, QNetworkRequest request, const QByteArray &body, const Limits &limits,
              std::function<void(const RelayReply &)> done);

    static QString timeoutText() { return QStringLiteral("No answer from the relay in time."); }

private:
    QNetworkAccessManager &manager();

    const Clock &clock_;
    std::unique_ptr<QNetworkAccessManager> nam_;
};
