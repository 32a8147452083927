#include "sync/net/exchange_end.h"

namespace {

// Qt's errors of the connection itself (below its proxy range): after a status
// line, the body did not come whole.
bool brokeTheConnection(QNetworkReply::NetworkError e) {
    return e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError;
}

}  // namespace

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
    } else if (shortBody || (error != QNetworkReply::NoError && brokeTheConnection(error))) {
        r.transportError = true;
        r.errorText = relayCutOffText();
    }
    if (r.transportError) r.status = 0;
}
