/*
 * Hands requests to one HTTP client, kept after the first send so that later ones share it.
 */
#include "sync/relay_transport.h"

#include "platform/core/qt_scheduler.h"
#include "sync/net/qnam_relay_http.h"

// `scheduler_` may refer to `*ownScheduler_` because that member is declared, and so initialised,
// before it.
RelayTransport::RelayTransport(const Clock &clock, Scheduler *scheduler, QObject *parent)
    : QObject(parent),
      clock_(clock),
      ownScheduler_(scheduler ? nullptr : std::make_unique<QtScheduler>()),
      scheduler_(scheduler ? *scheduler : *ownScheduler_) {}

RelayTransport::~RelayTransport() = default;

void RelayTransport::send(const QByteArray &verb, const RelayRequest &request, const QByteArray &body,
                          const Limits &limits, std::function<void(const RelayReply &)> done) {
    if (!http_) http_ = std::make_unique<QnamRelayHttp>(clock_, scheduler_);
    http_->send(verb, request, body, limits, std::move(done));
}
