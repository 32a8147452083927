#pragma once

// The times a file is put in place (moved into its folder, as an atomic
// write does), as the kernel tells them: nothing looks the path up, which a
// rename under way would hold up.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

class FileReplacements {
public:
    explicit FileReplacements(const QString &file)
        : name_(QFile::encodeName(QFileInfo(file).fileName())), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, QFile::encodeName(QFileInfo(file).absolutePath()).constData(), IN_MOVED_TO);
    }
    ~FileReplacements() { ::close(fd_); }
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    // How many times the file was put in place since this was made.
    int count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len && name_ == e->name) ++count_;
                p += sizeof(inotify_event) + e->len;
            }
        return count_;
    }

private:
    QByteArray name_;
    int fd_;
    int count_ = 0;
};
