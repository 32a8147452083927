#pragma once

#include "sync/relay_http.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Clock;
class Scheduler;

// Sends the relay's and the worker's requests through the HTTP client of
// sync/net (Qt Network), made at the first request with its network manager.
// The requests' deadlines run on `scheduler`, or on timers of its own without one.
class RelayTransport : public QObject {
    Q_OBJECT
public:
    using Limits = RelayLimits;

    explicit RelayTransport(const Clock &clock, Scheduler *scheduler = nullptr, QObject *parent = nullptr);
    ~RelayTransport() override;

    // `done` runs on the main thread, once, unless this object is gone by then.
    void send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body, const Limits &limits,
              std::function<void(const RelayReply &)> done);

    static QString timeoutText() { return relayTimeoutText(); }

private:
    const Clock &clock_;
    std::unique_ptr<Scheduler> ownScheduler_;  // without one given
    Scheduler &scheduler_;
    std::unique_ptr<RelayHttp> http_;
};
