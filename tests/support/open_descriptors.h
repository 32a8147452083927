#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

// How many of this process's descriptors are open on a target (what
// /proc/self/fd/N links to: a path, "socket:[…]", "pipe:[…]") that `p` accepts.
template <class Pred>
int descriptorsOpenOn(Pred p) {
    int n = 0;
    const QString fds = "/proc/self/fd";
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t got = ::readlink(QFile::encodeName(fds + "/" + fd).constData(), target, sizeof target - 1);
        if (got <= 0) continue;  // closed since it was listed
        if (p(QFile::decodeName(QByteArray(target, int(got))))) ++n;
    }
    return n;
}

// How many of this process's descriptors are open on something under
// `folder`. Counting only those keeps a check of "nothing left open" clear of
// the descriptors other threads (Qt's, a reader's) open and close meanwhile.
inline int descriptorsOpenUnder(const QString &folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString prefix = (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical) + "/";
    return descriptorsOpenOn([&](const QString &to) { return to.startsWith(prefix) || to + "/" == prefix; });
}
