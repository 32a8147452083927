/*
 * Sorts a finished exchange by the first rule that fits: over the cap, timed out, failed without a
 * status, cut short, else answered with its status and body.
 */
#include "sync/net/exchange_end.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool wholeJson(const QByteArray &body) {
    QJsonParseError parsed;
    QJsonDocument::fromJson(body, &parsed);
    return parsed.error == QJsonParseError::NoError;
}

bool beginsJson(const QByteArray &body) {
    const QByteArray start = body.trimmed().left(1);
    return start == "{" || start == "[";
}

}  // namespace

bool ExchangeEnd::cameWhole() const {
    if (announced) return body.size() == *announced;
    if (status >= 400) return true;
    // An empty or non-JSON body that the close ended passes here, since its text can't show a cut.
    if (error == QNetworkReply::NoError) return !endedByClose || !beginsJson(body) || wholeJson(body);
    return wholeJson(body);
}

void ExchangeEnd::judge(RelayReply &r) const {
    r.status = status;
    r.tooLarge = tooLarge;
    if (tooLarge) return;  // said by tooLarge alone
    if (late || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        r.transportError = true;
        r.timedOut = true;
        r.errorText = relayTimeoutText();
    } else if (error != QNetworkReply::NoError && status == 0) {
        r.transportError = true;
        r.errorText = errorString;
    } else if (!cameWhole()) {
        r.transportError = true;
        r.errorText = relayCutOffText();
    }
    // A 200 whose body was cut short leaves here with status 0, its partial body not handed on.
    if (r.transportError)
        r.status = 0;
    else
        r.body = body;
}
