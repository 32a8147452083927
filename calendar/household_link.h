#pragma once

#include "engine/records.h"
#include "platform/calstore/cal_records.h"

#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>

// The room link both members' installations agree on, carried by every room
// event on the household calendar as its URL and as the last line of its notes
// (some servers drop the URL):
//   wrenfield://room?id=…&name=…&by=…&who=…&state=…[&mess=…]
// Values are percent-encoded by the URL's query rules ("&", "=", "#", "%" and
// anything beyond ASCII encoded; "+" kept as it is).
namespace RoomLink {

// The writer's identity as it goes into a link.
struct Writer {
    QString me;    // "by"
    QString name;  // "who"
};

// The link for a room, a state ("claimed", "spotless", "done", "skipped") and
// a mess rating when given; none when no URL can be formed.
std::optional<QUrl> make(const Activity &room, const QString &state, std::optional<qint64> mess, const Writer &writer);
// The link as written into an event (fully encoded).
QString text(const QUrl &link);

// The link's items read back from an event: its URL when that is of the
// scheme "wrenfield", else the last notes line that begins with "wrenfield://".
// None when there is no such link, the host is not exactly "room", or there is
// no query. Each name maps to its first value, fully decoded (a name without a
// value to an empty text).
std::optional<QMap<QString, QString>> info(const CalEvent &event);

}  // namespace RoomLink
