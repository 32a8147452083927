#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

// One request to the relay or the worker: where it goes and its headers.
struct RelayRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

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

// The status line's text for a request that ran out of time.
inline QString relayTimeoutText() { return QStringLiteral("No answer from the relay in time."); }

// How long a request may take and how much it may bring.
struct RelayLimits {
    int silenceMs = 12000;      // the longest pause between bytes
    qint64 deadlineMs = 60000;  // the longest whole request
    qint64 maxBody = 1 << 20;   // bytes
};

// An HTTP client for the relay's requests.
class RelayHttp {
public:
    virtual ~RelayHttp() = default;
    // `done` runs on the main thread, once, unless this object is gone by then.
    virtual void send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body,
                      const RelayLimits &limits, std::function<void(const RelayReply &)> done) = 0;
};
