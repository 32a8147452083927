/*
 * Reads a calendar folder, or named files of it, into items by file name, passing over files whose
 * stamp the job already knows. A Reading takes the names when it is made, turn() looks at the
 * files behind them, expand() builds the index of a folder read from scratch and covers what its
 * first queries ask, and finish() completes that expansion and gives the result away. They share
 * one Result and must run in that order. run() goes through them with a cancel flag, runInPlace()
 * under a work budget, and small() judges a job's size without reading a file.
 */
#include "platform/stores/vdir_scan.h"

#include "platform/calstore/ics_lines.h"
#include "platform/calstore/ics_rules.h"
#include "platform/defaults/bounded_read.h"

#include <QFile>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace VdirScan {

// The collection folder, open for the listing and for looking at its files.
class Folder {
public:
    // The descriptor is -1 when the folder can't be opened; whoever makes a Folder checks fd()
    // before using it.
    explicit Folder(const QString &dir)
        : fd_(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

namespace {

// The folder's item files by name (readdir, no stat per entry), sorted; no
// more than `cap` + 1 of them when `cap` is given, or, with `more`, no more
// than `cap`, the others counted there. What is no regular file is listed
// too, to be said when looked at.
QStringList listNames(int dirFd, int cap = -1, int *more = nullptr) {
    QStringList out;
    // closedir() closes the descriptor it was given, so the stream gets a duplicate and dirFd
    // stays open for looking at the files. Duplicates share one read position, hence the rewind:
    // without it a second listing would start where the first ended.
    DIR *d = ::fdopendir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!d) return out;
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d)) {
        // Some file systems give no type here; a directory then passes and is turned down by
        // look(), which stats it.
        if (e->d_type == DT_DIR) continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!isItemName(name)) continue;
        // With a cap of 3 and five item files, this keeps 3 and counts 2. Those kept are the first
        // that readdir gives, not the first by name, as sorting comes last.
        if (more && out.size() >= cap) {
            ++*more;
            continue;
        }
        out.append(name);
        // One name past the cap is enough to tell the caller that there are too many.
        if (!more && cap >= 0 && out.size() > cap) break;
    }
    ::closedir(d);
    out.sort();
    return out;
}

bool statName(int dirFd, const QString &name, struct stat *st) {
    return ::fstatat(dirFd, QFile::encodeName(name).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString leftUnread(const QString &path, const QString &why) {
    return QStringLiteral("calendar item left unread: %1 %2").arg(path, why);
}

// Looks at one file of the folder and puts what it found into the result.
void look(int dirFd, const Job &job, const QString &name, Result &r) {
    const QString path = job.dir + u'/' + name;
    struct stat st;
    if (!statName(dirFd, name, &st)) {
        r.gone.append(name);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        r.gone.append(name);
        r.notes.append(Note{QStringLiteral("irregular:") + path,
                            leftUnread(path, S_ISLNK(st.st_mode) ? QStringLiteral("is a symbolic link")
                                                                 : QStringLiteral("is not a regular file"))});
        return;
    }
    // Taken before the read: if the file changes in between, the older stamp is kept with the
    // newer content, and the next look finds a difference and reads it again. The other order
    // could hide a change.
    const Stamp stamp = stampOf(st);
    const auto known = job.known.find(name);
    if (known != job.known.end() && known->second == stamp) {
        r.unchanged.insert(name);
        return;
    }
    const BoundedRead::Result bytes = BoundedRead::whole(path, job.limits.itemBytes);
    switch (bytes.status) {
        case BoundedRead::Result::Status::ok:
            break;
        case BoundedRead::Result::Status::tooLarge:
            // Kept with its stamp, unlike a failed read below, which leaves none to compare with.
            r.notHeld.emplace(name, NotHeld{stamp});
            r.notes.append(
                Note{QStringLiteral("large:") + path, leftUnread(path, QStringLiteral("is ") + bytes.reason)});
            return;
        case BoundedRead::Result::Status::missing:
            r.gone.append(name);
            return;
        case BoundedRead::Result::Status::notRegular:
        case BoundedRead::Result::Status::failed:
            r.gone.append(name);
            r.notes.append(Note{QStringLiteral("unreadable:") + path, leftUnread(path, u'(' + bytes.reason + u')')});
            return;
    }
    ++r.filesRead;
    Item item{stamp, Ics::parse(bytes.bytes, job.own)};
    if (item.ics.lineTooLong)
        r.notes.append(
            Note{QStringLiteral("line:") + path,
                 leftUnread(path, QStringLiteral("has a line longer than %1 bytes").arg(IcsLines::kMaxLineBytes))});
    // The key names the zone and not the file, so several files with the same unreadable zone give
    // notes of the same key.
    for (const IcsZones::Replaced &z : std::as_const(item.ics.replacedZones))
        r.notes.append(Note{QStringLiteral("zone:") + QString::fromUtf8(z.tzid),
                            QStringLiteral("calendar time zone \"%1\" in %2 %3; its times are read as UTC")
                                .arg(QString::fromUtf8(z.tzid), path, z.why)});
    if (item.ics.denseRule)
        r.notes.append(Note{QStringLiteral("rule:") + path,
                            QStringLiteral("calendar event in %1 repeats %2 times a day, more than %3; only its first "
                                           "occurrence is read")
                                .arg(path)
                                .arg(item.ics.denseRule)
                                .arg(IcsRules::kMaxTimesADay)});
    else if (item.ics.rareRule)
        r.notes.append(Note{QStringLiteral("rule:") + path,
                            QStringLiteral("calendar event in %1 repeats on days too far apart for its times (%2 a "
                                           "day): one step of its walk would look at more than %3; only its first "
                                           "occurrence is read")
                                .arg(path)
                                .arg(item.ics.rareRule)
                                .arg(IcsRules::kMaxStepTimes)});
    // With a past of 30 days and the present on day 100, an event that ended on day 69 is set
    // aside and one ending exactly 30 days ago is held. The notes above are made either way.
    if (setAside(item.ics, job.nowMs - job.limits.pastMs))
        r.notHeld.emplace(name, NotHeld{stamp});
    else
        r.read.emplace(name, std::move(item));
}

}  // namespace

// The change time and inode catch what size and modification time miss: a file whose modification
// time was put back, or one replaced by renaming another over it.
Stamp stampOf(const struct stat &st) {
    Stamp s;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    return s;
}

// Applied to the names a job brings as well as to those listed, so a name with a slash can't lead
// out of the folder. The ending is matched by case: "a.ICS" is no item.
bool isItemName(const QString &name) {
    return name.endsWith(QLatin1String(".ics")) && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(u'\\');
}

bool small(const Job &job) {
    const Folder folder(job.dir);
    if (folder.fd() < 0) return true;  // nothing to read
    const QStringList names = job.wholeFolder ? listNames(folder.fd(), job.limits.inlineFiles) : job.names;
    if (names.size() > job.limits.inlineFiles) return false;
    qint64 bytes = 0;
    for (const QString &name : names) {
        struct stat st;
        if (!statName(folder.fd(), name, &st) || !S_ISREG(st.st_mode)) continue;
        const auto known = job.known.find(name);
        // An unchanged file won't be read, so its bytes don't count.
        if (known != job.known.end() && known->second == stampOf(st)) continue;
        bytes += st.st_size;
        if (bytes > job.limits.inlineBytes) return false;
    }
    return true;
}

Result run(const Job &job, const std::atomic<bool> *cancel) {
    Reading reading(job);
    while (!reading.turn(cancel, INT_MAX)) {}
    return reading.finish(cancel);
}

// One turn is enough: it ends when the files do or when the budget is passed, and the latter shows
// as cancelled in the result.
Result runInPlace(const Job &job) {
    Reading reading(job, job.limits.inlineWork);
    reading.turn(nullptr, INT_MAX);
    return reading.finish(nullptr);
}

// Opening the folder uses job_.dir after the parameter was moved from, so job_ has to be declared
// before folder_ in the class.
Reading::Reading(Job job, qint64 workBudget)
    : job_(std::move(job)), workBudget_(workBudget), folder_(std::make_unique<Folder>(job_.dir)) {
    r_.wholeFolder = job_.wholeFolder;
    // Only a first reading keeps byKey and applies the item limit here.
    first_ = job_.wholeFolder && job_.known.empty();
    if (folder_->fd() < 0) {
        if (!job_.wholeFolder) r_.gone = job_.names;
        return;
    }
    if (!job_.wholeFolder) {
        names_ = job_.names;
        return;
    }
    names_ = listNames(folder_->fd(), job_.limits.files, &r_.unlooked);
    if (r_.unlooked)
        r_.notes.append(Note{QStringLiteral("files:") + job_.dir,
                             QStringLiteral("calendar folder %1 holds more than %2 files; %3 of them are not read")
                                 .arg(job_.dir)
                                 .arg(job_.limits.files)
                                 .arg(r_.unlooked)});
}

Reading::~Reading() = default;

// Returns false only when there is more to do in another turn; true means done, cancelled or no
// folder, and r_.cancelled tells a stop from an end.
bool Reading::turn(const std::atomic<bool> *cancel, int files, Until until) {
    if (folder_->fd() < 0) return true;
    for (int looked = 0; next_ < names_.size() && !r_.cancelled; ++looked) {
        // Looked at before each file, so the one that passes the budget is still read: with a
        // budget of 100, files of 60 and 50 both are, and a third is not.
        if ((cancel && cancel->load(std::memory_order_relaxed)) || (workBudget_ >= 0 && work_ > workBudget_)) {
            r_.cancelled = true;
            break;
        }
        // The time is ignored for a turn's first file, so a turn begun late still moves on.
        if (looked >= files || (looked > 0 && until != Until::max() && std::chrono::steady_clock::now() >= until))
            return false;
        const QString &name = names_.at(next_++);
        if (!isItemName(name)) continue;
        look(folder_->fd(), job_, name, r_);
        const auto read = r_.read.find(name);
        if (read == r_.read.end()) continue;
        work_ += read->second.ics.work;
        if (first_) {
            r_.byKey.emplace(presentKey(read->second.ics), name);
            // What it may not hold goes as it reads, a quarter of the limit at a time.
            const int most = job_.limits.items;
            // With a limit of 1000, the 1251st item sets this off and 251 go at once.
            if (qsizetype(r_.read.size()) > most + most / 4) holdNoMore(most);
        }
        // A file with a rule made to repeat more often than a day holds, or on
        // days too far apart for its times, was made to hold whoever reads it:
        // its folder is read and expanded on the reader, where nothing else it
        // holds can stop the caller's thread.
        if (workBudget_ >= 0 && (read->second.ics.denseRule || read->second.ics.rareRule)) r_.cancelled = true;
    }
    return true;
}

// Drops the items with the greatest key, the later name first among equals, and notes each as over
// the limit. It relies on byKey naming exactly the items in r_.read, so both lose the entry
// together. A negative limit counts as 0; cast unchanged it would become a huge one.
void Reading::holdNoMore(int most) {
    while (r_.read.size() > std::size_t(std::max(0, most))) {
        const auto last = std::prev(r_.byKey.end());
        const auto item = r_.read.find(last->second);
        r_.notHeld.insert_or_assign(last->second, over(item->second));
        r_.read.erase(item);
        r_.byKey.erase(last);
    }
}

// The first call trims, builds and begins the cover; later ones each give it a turn, until true
// says nothing is left.
bool Reading::expand(const std::atomic<bool> *cancel, int files, Until until) {
    if (!indexed_) {
        indexed_ = true;
        // turn() lets up to a quarter more than the limit stand, so the exact cut is made here,
        // before the index is built from what remains.
        if (first_) holdNoMore(job_.limits.items);
        // In these cases r_.read is only part of the folder, and an index of it would lack the
        // rest.
        if (folder_->fd() < 0 || !job_.wholeFolder || !job_.known.empty() || r_.cancelled) return true;
        r_.index.emplace();
        r_.index->build(r_.read);
        if (workBudget_ >= 0) return true;
        // What the first queries need is made here, on the reader. A job run
        // in place leaves it to the reader too.
        const auto [from, to] = VdirIndex::firstQueries(job_.nowMs);
        // The cover walks r_.read over several turns, so nothing may be added to it or removed
        // until it ends.
        r_.index->beginCover(r_.read, job_.dir, from, to, job_.nowMs);
        covering_ = true;
        return false;
    }
    if (!covering_) return true;
    if (!r_.index->coverTurn(cancel, files, until)) return false;
    covering_ = false;
    // A cover turn also says it is done when it stopped for the cancel, so the flag is read again
    // before its expansion is made the index's.
    r_.cancelled = cancel && cancel->load(std::memory_order_relaxed);
    if (!r_.cancelled) r_.index->endCover();
    return true;
}

// Call it once and last, as it moves the result out.
Result Reading::finish(const std::atomic<bool> *cancel) {
    while (!expand(cancel, INT_MAX)) {}
    // A whole folder that couldn't be opened reports none of its known files as gone.
    if (folder_->fd() < 0) return std::move(r_);
    if (job_.wholeFolder && !r_.cancelled) {
        // Known files the listing didn't find (or left out past its limit) are gone too.
        const QSet<QString> listed(names_.begin(), names_.end());
        for (const auto &[name, stamp] : job_.known)
            if (!listed.contains(name)) r_.gone.append(name);
    }
    return std::move(r_);
}

}  // namespace VdirScan
