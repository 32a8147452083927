#pragma once

#include "sync/relay_http.h"

#include <QObject>
#include <memory>

class Clock;
class QNetworkAccessManager;
class Scheduler;

// Sends requests on its own network manager, made at the first request.
// A reply is read as its bytes arrive, and Qt reads no further ahead than a
// small buffer, so a body never takes more memory than its cap: a body
// announced or grown past its cap ends the request there. Qt's transfer
// timeout only times silence, so a request also ends at its deadline: a timer
// fires it on time however the bytes trickle, and a byte that arrives when the
// clock is past it (the computer slept meanwhile) ends it too. How the end is
// said is ExchangeEnd's: by the status when one came, unless the body came cut
// short (shorter than announced, or not known whole when the connection broke
// or the stream was reset after the status).
// Redirects are followed only within the origin, so the Authorization header
// never travels to another host.
class QnamRelayHttp final : public QObject, public RelayHttp {
    Q_OBJECT
public:
    QnamRelayHttp(const Clock &clock, Scheduler &scheduler);
    ~QnamRelayHttp() override;

    void send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body, const RelayLimits &limits,
              std::function<void(const RelayReply &)> done) override;

    // How far ahead of the reader Qt may read a reply.
    static constexpr qint64 readAheadBytes = 64 * 1024;

private:
    QNetworkAccessManager &manager();

    const Clock &clock_;
    Scheduler &scheduler_;
    std::unique_ptr<QNetworkAccessManager> nam_;
};
