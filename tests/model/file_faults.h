#pragma once

// Faults a user's files can meet, made without root and working as root too:
// a disk that fills up (a file-size limit), a FIFO where a file belongs, and a
// file far larger than any the program writes.

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a forked child whose files cannot grow past `limitBytes`
// (RLIMIT_FSIZE, which binds root as well; SIGXFSZ is ignored so that a write
// fails with EFBIG, as one on a full disk fails with ENOSPC). Returns the
// body's result as the child's exit code, or -1 when the child did not exit.
inline int inChildWithFileSizeLimit(rlim_t limitBytes, const std::function<int()> &body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        const int result = body();
        std::fflush(stderr);
        _exit(result);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline bool makeFifo(const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// A sparse file of `size` bytes that begins with `head`: cheap to make however large.
inline bool makeLargeFile(const QString &path, qint64 size, const QByteArray &head = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (f.write(head) != head.size()) return false;
    return f.resize(size);
}
