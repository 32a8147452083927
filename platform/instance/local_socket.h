#pragma once

#include "platform/instance/unique_fd.h"

#include <QByteArray>
#include <QString>

// Unix-domain stream sockets on a path: non-blocking, closed on exec, and
// never raising SIGPIPE.
namespace LocalSocket {

// A socket listening on `path` whose file only this user may open; invalid,
// with `error` saying why, when it can't be made (a path too long for a socket
// address among the reasons). A file already at `path` is left alone.
UniqueFd listen(const QString &path, QString *error);

// Connects to `path`, sends `message` and a line end, and reads until one
// answer line per message line has come; each step may take `waitMs`. True
// when the answers start with "ok". Nothing is sent to a listener that runs as
// another user (`foreign` is then set, when given).
bool sendLines(const QString &path, const QByteArray &message, int waitMs, bool *foreign = nullptr);

// Whether the process at the other end of the connected `fd` runs as this user.
bool peerIsThisUser(int fd);

}  // namespace LocalSocket
