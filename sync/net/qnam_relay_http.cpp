#include "sync/net/qnam_relay_http.h"

#include "platform/core/clock.h"
#include "platform/core/scheduler.h"
#include "sync/net/exchange_end.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>
#include <utility>

QnamRelayHttp::QnamRelayHttp(const Clock &clock, Scheduler &scheduler) : clock_(clock), scheduler_(scheduler) {}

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
    // Qt stops reading the socket once this much waits unread, so a flood
    // stays in the sender's buffers, not ours. Qt's reading side takes the
    // size only once it holds the request: at once for a request without a
    // body, but one with a body is handed over from the event loop, so the
    // size is given again from there (queued behind the hand-over), and once
    // more when the request has gone.
    auto limitReadAhead = [reply] { reply->setReadBufferSize(readAheadBytes); };
    limitReadAhead();
    QMetaObject::invokeMethod(reply, limitReadAhead, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::requestSent, this, limitReadAhead);
    struct Progress {
        QByteArray body;
        bool tooLarge = false;
        bool late = false;
        bool stopped() const { return tooLarge || late; }
    };
    auto progress = std::make_shared<Progress>();
    const QDateTime deadline = clock_.now().addMSecs(limits.deadlineMs);
    const qint64 cap = limits.maxBody;
    const Clock *clock = &clock_;
    auto overCap = [reply, progress] {
        progress->tooLarge = true;
        progress->body = QByteArray();
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, progress, cap, overCap] {
        if (progress->stopped()) return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > cap) overCap();
    });
    auto take = [reply, progress, deadline, cap, clock, overCap] {
        if (progress->stopped()) return;
        for (qint64 n = reply->bytesAvailable(); n > 0; n = reply->bytesAvailable()) {
            if (progress->body.size() + n > cap) {
                overCap();
                return;
            }
            // Room for the whole body once it is more than a piece: growing by
            // doubling would copy it again and again in one go each time.
            if (progress->body.capacity() < progress->body.size() + n && progress->body.size() + n > readAheadBytes) {
                const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
                const qint64 whole = announced.isValid() ? qBound<qint64>(0, announced.toLongLong(), cap) : cap;
                progress->body.reserve(qMax(whole, progress->body.size() + n));
            }
            progress->body += reply->read(n);
        }
        if (clock->now() > deadline) {
            progress->late = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    // On time whatever arrives: a byte now and then keeps Qt's silence timer
    // from ever firing, and a reply that sends nothing more is never read again.
    const Scheduler::JobId deadlineJob =
        scheduler_.after(double(limits.deadlineMs) / 1000.0, [reply = QPointer<QNetworkReply>(reply), progress] {
            if (!reply || progress->stopped() || reply->isFinished()) return;
            progress->late = true;
            reply->abort();
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, progress, take, done, deadlineJob] {
        scheduler_.cancel(deadlineJob);
        take();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto err = reply->error();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool identity = reply->rawHeader("Content-Encoding").isEmpty() ||
                              reply->rawHeader("Content-Encoding").compare("identity", Qt::CaseInsensitive) == 0;
        ExchangeEnd end;
        end.status = status.isValid() ? status.toInt() : 0;
        end.error = err;
        end.errorString = reply->errorString();
        end.tooLarge = progress->tooLarge;
        end.late = progress->late;
        end.body = std::exchange(progress->body, QByteArray());
        if (identity && announced.isValid()) end.announced = announced.toLongLong();
        end.endedByClose = !announced.isValid() &&
                           !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked") &&
                           !reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        RelayReply r;
        end.judge(r);
        reply->deleteLater();
        if (done) done(r);
    });
}
