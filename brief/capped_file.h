#pragma once

#include <QByteArray>
#include <QString>

// A file the runner fills with one output stream of the script, up to a
// limit. It is made afresh: whatever was at its path (a symlink, a FIFO, an
// earlier file) is removed first and the new file is created exclusively,
// never through a link, so nothing outside the folder is written or truncated.
class CappedFile {
public:
    enum class Outcome { written, full, failed };

    CappedFile() = default;
    ~CappedFile();
    CappedFile(const CappedFile &) = delete;
    CappedFile &operator=(const CappedFile &) = delete;

    // Makes the empty file; false (with `why`) when it cannot be made.
    bool create(const QString &path, qint64 limit, QString *why = nullptr);
    bool isOpen() const { return fd_ >= 0; }

    // Appends what fits under the limit. `full`: the bytes would pass the
    // limit (those that fit were written); `failed`: a write failed (error()).
    Outcome append(const QByteArray &bytes);
    QString error() const { return error_; }
    qint64 size() const { return size_; }
    qint64 limit() const { return limit_; }

    void close();

private:
    int fd_ = -1;
    qint64 size_ = 0;
    qint64 limit_ = 0;
    QString error_;
};
