#pragma once

#include "sync/relay_http.h"

#include <QObject>
#include <memory>

class Clock;
class QNetworkAccessManager;

// Sends requests on its own network manager, made at the first request.
// Qt's transfer timeout only times silence, so a request also ends at a
// deadline, checked against the clock whenever data arrives; a body past its
// cap ends the request too. Redirects are followed only within the origin,
// so the Authorization header never travels to another host.
class QnamRelayHttp final : public QObject, public RelayHttp {
    Q_OBJECT
public:
    explicit QnamRelayHttp(const Clock &clock);
    ~QnamRelayHttp() override;

    void send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body, const RelayLimits &limits,
              std::function<void(const RelayReply &)> done) override;

private:
    QNetworkAccessManager &manager();

    const Clock &clock_;
    std::unique_ptr<QNetworkAccessManager> nam_;
};
