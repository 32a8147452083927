#include "sync/net/qnam_relay_http.h"

#include "platform/core/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

QnamRelayHttp::QnamRelayHttp(const Clock &clock) : clock_(clock) {}

QnamRelayHttp::~QnamRelayHttp() = default;

QNetworkAccessManager &QnamRelayHttp::manager() {
    if (!nam_) {
        nam_ = std::make_unique<QNetworkAccessManager>();
        nam_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        nam_->setAutoDeleteReplies(false);
    }
    return *nam_;
}

void QnamRelayHttp::send(const QByteArray &verb, const RelayRequest &relayRequest, const QByteArray &body,
                         const RelayLimits &limits, std::function<void(const RelayReply &)> done) {
    QNetworkRequest request(relayRequest.url);
    for (const auto &[name, value] : relayRequest.headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(limits.silenceMs);
    QNetworkAccessManager &nam = manager();
    QNetworkReply *reply =
        body.isEmpty() && verb == "GET" ? nam.get(request) : nam.sendCustomRequest(request, verb, body);
    struct Progress {
        QByteArray body;
        bool tooLarge = false;
        bool late = false;
    };
    auto progress = std::make_shared<Progress>();
    const QDateTime deadline = clock_.now().addMSecs(limits.deadlineMs);
    const qint64 cap = limits.maxBody;
    const Clock *clock = &clock_;
    auto take = [reply, progress, deadline, cap, clock] {
        if (progress->tooLarge || progress->late) return;
        progress->body += reply->readAll();
        if (progress->body.size() > cap) {
            progress->tooLarge = true;
            progress->body.clear();
            reply->abort();
        } else if (clock->now() > deadline) {
            progress->late = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [reply, progress, take, done] {
        take();
        RelayReply r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        r.status = status.isValid() ? status.toInt() : 0;
        r.tooLarge = progress->tooLarge;
        const auto err = reply->error();
        if (progress->late || (err == QNetworkReply::OperationCanceledError && !progress->tooLarge) ||
            err == QNetworkReply::TimeoutError) {
            r.transportError = true;
            r.timedOut = true;
            r.errorText = relayTimeoutText();
        } else if (err != QNetworkReply::NoError && r.status == 0 && !progress->tooLarge) {
            r.transportError = true;
            r.errorText = reply->errorString();
        }
        if (r.transportError) r.status = 0;
        if (!r.transportError && !r.tooLarge) r.body = progress->body;
        reply->deleteLater();
        if (done) done(r);
    });
}
