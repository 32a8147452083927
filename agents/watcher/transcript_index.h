#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

// The ".jsonl" files below one folder with their modification times, kept
// current through inotify so that a probe doesn't stat thousands of old
// transcripts every two seconds: after the first walk only files the kernel
// reports as changed are looked at again. Hidden files and folders are
// skipped, symbolic links to folders are not followed, and symbolic links to
// files (whose targets inotify can't see) are stat'ed on every call.
//
// When inotify is unavailable, runs out of watches or overflows its queue,
// the index walks the whole tree again, so answers never go stale.
class TranscriptIndex {
public:
    struct File {
        QByteArray path;
        qint64 mtimeNs = 0;
    };

    explicit TranscriptIndex(QByteArray root);
    ~TranscriptIndex();
    TranscriptIndex(const TranscriptIndex &) = delete;
    TranscriptIndex &operator=(const TranscriptIndex &) = delete;

    // Every file modified at or after `sinceNs` (nanoseconds since 1970).
    QList<File> modifiedSince(qint64 sinceNs);

    // Whether the last call was answered from the kernel's change reports
    // rather than a full walk (for tests and the benchmark).
    bool isLive() const { return inotifyFd_ >= 0 && !needRescan_; }
    int fullWalks() const { return fullWalks_; }

private:
    void rescan();
    void walk(int fd, const QByteArray &path, int depth);
    void drainEvents();
    void restat(const QByteArray &path);

    QByteArray root_;
    int inotifyFd_ = -1;
    bool needRescan_ = true;
    bool watchesFailed_ = false;
    int fullWalks_ = 0;
    QHash<int, QByteArray> dirs_;      // watch descriptor -> folder path
    QHash<QByteArray, qint64> files_;  // path -> modification time
    QSet<QByteArray> links_;           // symbolic links to files: stat'ed every time
};
