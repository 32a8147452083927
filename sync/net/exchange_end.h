#pragma once

#include "sync/relay_http.h"

#include <QNetworkReply>
#include <QString>

// How an exchange with the relay ended, as Qt told it.
struct ExchangeEnd {
    int status = 0;  // the HTTP status; 0 when none came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;     // Qt's words for `error`
    bool tooLarge = false;   // ended because the body passed its cap
    bool late = false;       // ended because the deadline passed
    bool shortBody = false;  // no error, but the body is shorter than its announced length

    // What the program makes of it: the reply's status, transportError,
    // timedOut and errorText. A reply without an HTTP status failed in the
    // transport, for the transport's own reason; one with a status is said by
    // that status (Qt's errors derived from it, a 407 among them, included),
    // unless its body was cut short: shorter than announced, or the connection
    // broken while it came.
    void judge(RelayReply &reply) const;
};

// The status line's text for a reply cut short.
inline QString relayCutOffText() { return QStringLiteral("The relay's reply was cut off before its end."); }
