#pragma once

#include "sync/relay_http.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <optional>

// How an exchange with the relay ended, as Qt told it.
struct ExchangeEnd {
    int status = 0;  // the HTTP status; 0 when none came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;              // Qt's words for `error`
    bool tooLarge = false;            // ended because the body passed its cap
    bool late = false;                // ended because the deadline passed
    QByteArray body;                  // what came of the body
    std::optional<qint64> announced;  // the body's length as announced, when it came unencoded
    // Only the connection's close ends the body: an HTTP/1 reply without a
    // length and without chunks.
    bool endedByClose = false;

    // What the program makes of it: the reply's status, body, transportError,
    // timedOut and errorText. A reply without an HTTP status failed in the
    // transport, for the transport's own reason; one with a status is said by
    // that status (Qt's errors derived from a status of 400 or more, a 407
    // among them, included), unless its body came cut short.
    void judge(RelayReply &reply) const;
    // Whether the body came whole. Its announced length says so when there is
    // one. Without one, any body of a status of 400 or more is whole (Qt's
    // error may be the status's own), and so is a body Qt read to the end its
    // chunks or its HTTP/2 stream set. A body that only the close ends may
    // have been cut by a close that came early, which reads the same: one that
    // begins a JSON document (every relay reply is one) came whole only when
    // it ends it. After an error of the transport (a connection closed, an
    // HTTP/2 stream reset) only a body that is a whole JSON document came whole.
    bool cameWhole() const;
};

// The status line's text for a reply cut short.
inline QString relayCutOffText() { return QStringLiteral("The relay's reply was cut off before its end."); }
