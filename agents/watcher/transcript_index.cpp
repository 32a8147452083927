/*
 * Each query runs in a fixed order: apply the queued kernel events to the path-to-time map,
 * rebuild the map by a full walk if needRescan_ is set, stat the recorded links again, then filter
 * by time. Lost events, moved folders and failed watches are not repaired in place: they set
 * needRescan_, and rescan() starts over with empty tables and a new inotify instance.
 */
#include "agents/watcher/transcript_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kMaxDepth = 32;
constexpr uint32_t kDirMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                              IN_EXCL_UNLINK;

qint64 mtimeNs(const struct stat &st) { return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec; }

bool isTranscriptName(const char *name) {
    const size_t n = strlen(name);
    // The length check keeps the compare inside the string: the 7 characters of "a.jsonl" are
    // compared from offset 1.
    return name[0] != '.' && n > 6 && memcmp(name + n - 6, ".jsonl", 6) == 0;
}

}  // namespace

TranscriptIndex::TranscriptIndex(QByteArray root) : root_(std::move(root)) {}

TranscriptIndex::~TranscriptIndex() {
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
}

void TranscriptIndex::rescan() {
    ++fullWalks_;
    // Closing the instance discards its watches and unread events, so no old watch descriptor can
    // be looked up in the refilled dirs_.
    if (inotifyFd_ >= 0) ::close(inotifyFd_);
    inotifyFd_ = -1;
    dirs_.clear();
    files_.clear();
    links_.clear();
    watchesFailed_ = false;
    const int fd = ::open(root_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // No folder (the tool isn't installed): nothing to index. Look for it
        // again next time, with one open() rather than a new inotify instance.
        needRescan_ = true;
        return;
    }
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    walk(fd, root_, 0);
    // Without watches on every folder the index can't follow changes: walk
    // again next time.
    needRescan_ = inotifyFd_ < 0 || watchesFailed_;
}

void TranscriptIndex::walk(int fd, const QByteArray &path, int depth) {
    if (inotifyFd_ >= 0 && !watchesFailed_) {
        // The watch is added before the folder is read, so a file created during the listing is
        // either listed or reported; the other order would leave a gap.
        const int wd = inotify_add_watch(inotifyFd_, path.constData(), kDirMask);
        if (wd >= 0)
            dirs_.insert(wd, path);
        else
            watchesFailed_ = true;
    }
    DIR *dir = fdopendir(fd);
    // On success the stream owns fd and closedir() releases it; only on failure is fd still ours
    // to close.
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.') continue;
        unsigned char type = e->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        const QByteArray child = path + '/' + name;
        if (type == DT_DIR) {
            // The root is depth 0, so folders at depth 32 are still listed but their subfolders
            // are not entered. Each level keeps its folder open while it recurses, so this also
            // bounds the descriptors in use.
            if (depth >= kMaxDepth) continue;
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) walk(sub, child, depth + 1);
            continue;
        }
        if ((type != DT_REG && type != DT_LNK) || !isTranscriptName(name)) continue;
        // Recorded even when the target is missing, so that the file shows up once the target
        // exists.
        if (type == DT_LNK) links_.insert(child);
        if (fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISREG(st.st_mode)) files_.insert(child, mtimeNs(st));
    }
    closedir(dir);
}

void TranscriptIndex::restat(const QByteArray &path) {
    struct stat st;
    if (lstat(path.constData(), &st) != 0) {
        files_.remove(path);
        links_.remove(path);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        links_.insert(path);
        if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            files_.remove(path);
            return;
        }
    } else {
        // The path may have been a link earlier and have been replaced by a plain file since.
        links_.remove(path);
        if (!S_ISREG(st.st_mode)) {
            files_.remove(path);
            return;
        }
    }
    files_.insert(path, mtimeNs(st));
}

void TranscriptIndex::drainEvents() {
    // An agent appending to its transcript makes many events between two
    // probes: each changed file is looked at once, after the queue is read.
    QSet<QByteArray> changed;
    alignas(inotify_event) char buf[16384];
    while (!needRescan_) {
        const ssize_t n = ::read(inotifyFd_, buf, sizeof buf);
        // EAGAIN means the queue is empty, the normal way out; an interrupted read is tried again,
        // and other errors force a walk.
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) needRescan_ = true;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t off = 0; off < n && !needRescan_;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(buf + off);
            // len counts the name with its zero padding, so a 16-byte header with len 16 moves off
            // by 32, right onto the next event.
            off += ssize_t(sizeof(inotify_event) + ev->len);
            if (ev->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                needRescan_ = true;
                break;
            }
            if (ev->mask & IN_IGNORED) {
                dirs_.remove(ev->wd);
                continue;
            }
            if (ev->len == 0 || ev->name[0] == '.') continue;
            const auto dir = dirs_.constFind(ev->wd);
            if (dir == dirs_.constEnd()) continue;
            const QByteArray path = *dir + '/' + ev->name;
            if (ev->mask & IN_ISDIR) {
                // A folder appeared, went or moved: rare; walk everything again.
                if (ev->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) needRescan_ = true;
                continue;
            }
            if (!isTranscriptName(ev->name)) continue;
            changed.insert(path);
        }
    }
    // The collected paths can be dropped, because the walk that follows rebuilds the whole map.
    if (needRescan_) return;
    for (const QByteArray &path : changed) restat(path);  // a deleted file drops out here
}

QList<TranscriptIndex::File> TranscriptIndex::modifiedSince(qint64 sinceNs) {
    // needRescan_ is false only after a walk that left a valid inotify descriptor, which
    // drainEvents() relies on.
    if (!needRescan_) drainEvents();
    if (needRescan_) rescan();
    // Iterates over a copy, since restat() can add to or remove from links_.
    for (const QByteArray &link : QSet<QByteArray>(links_)) restat(link);
    QList<File> out;
    for (auto it = files_.constBegin(); it != files_.constEnd(); ++it)
        if (it.value() >= sinceNs) out.append({it.key(), it.value()});
    return out;
}
