#pragma once

#include "sync/relay_http.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Clock;

// Sends the relay's and the worker's requests. The HTTP client lives in the
// network module (wrenfield-net.so), loaded at the first request: until then
// nothing of the network stack is in memory, and most days nothing is sent.
// The module is looked for in $WRENFIELD_MODULE_DIR when set, else in
// lib/wrenfield beside the program's bin folder. Without it every request
// ends in a transport error that names the missing module.
class RelayTransport : public QObject {
    Q_OBJECT
public:
    using Limits = RelayLimits;

    RelayTransport(const Clock &clock, QObject *parent = nullptr);
    ~RelayTransport() override;

    // `done` runs on the main thread, once, unless this object is gone by then.
    void send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body, const Limits &limits,
              std::function<void(const RelayReply &)> done);

    static QString timeoutText() { return relayTimeoutText(); }

private:
    const Clock &clock_;
    std::unique_ptr<RelayHttp> http_;
};
