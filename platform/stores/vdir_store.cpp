#include "platform/stores/vdir_store.h"

#include "platform/calstore/atomic_write.h"
#include "platform/calstore/refuse.h"
#include "platform/defaults/bounded_read.h"
#include "platform/stores/query_bound.h"
#include "platform/stores/vdir_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kComponentsFile = ".components";  // our hint: "VEVENT" or "VTODO"
QString slug(const QString &title) {
    QString out;
    for (const QChar ch : title.toLower()) {
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
            out += ch;
        else if (!out.endsWith(u'-') && !out.isEmpty())
            out += u'-';
    }
    while (out.endsWith(u'-')) out.chop(1);
    return out.isEmpty() ? QStringLiteral("calendar") : out;
}

// An item's file name: an .ics file directly inside its collection.
bool validFileName(const QString &name) { return VdirScan::isItemName(name) && name != QLatin1String(".."); }

// The collection's small settings files ("displayname", "color", ".components").
constexpr qint64 kMaxSettingBytes = 4096;
// Changes a read of the reader thread brings in per turn of the event loop.
constexpr int kSliceChanges = 64;
// How far past a query the weeks expanded reach, or the reader expands ahead.
constexpr qint64 kAheadMs = 2 * 86400LL * 1000;
// The longest a granted access waits for the folders to be read.
constexpr int kAccessWaitMs = 10000;
// Files of a folder cut short that are each said by name; past them, one line for the folder.
constexpr int kCutShortNamed = 3;
// A turn of the reader at a folder's read: this many files at most, and none
// started after this time; then the folders waiting take their turns.
constexpr int kTurnFiles = 256;
constexpr std::chrono::milliseconds kTurnTime{20};
// Items an expansion (or a read, their stamps) copies for the reader in one
// turn of the event loop.
constexpr std::size_t kCopyItems = 2048;
// Items a read or an expansion takes in at the least for the heap's freed
// memory to be given back once the store is quiet: a smaller one frees little.
constexpr std::size_t kReleaseAfterItems = 2048;
// Entries of the indexes a query answered off this thread looks at in one turn
// of the event loop (each found occurrence is copied).
constexpr int kGatherEntries = 512;
// Files of a folder named by change events before the folder is looked at whole instead.
constexpr qsizetype kMaxDirtyNames = 4096;

}  // namespace

VdirCalStore::VdirCalStore(VdirConfig config, VdirScan::Limits limits) : config_(std::move(config)), limits_(limits) {
    reader_.setMaxThreadCount(1);  // one folder at a time, on one core
    lister_.setMaxThreadCount(1);
    quiet_.setSingleShot(true);
    QObject::connect(&quiet_, &QTimer::timeout, &reads_, [this] { trimWhenQuiet(); });
    for (const QString &a : config_.ownAddresses) own_.append(a.trimmed().toLower());
    for (VdirRoot &r : config_.roots) r.path = QDir::cleanPath(QFileInfo(r.path).absoluteFilePath());
    for (QString &s : config_.subscriptions) s = QDir::cleanPath(QFileInfo(s).absoluteFilePath());
    reset();
}

VdirCalStore::~VdirCalStore() {
    // The listings and reads not begun are dropped; those under way stop at
    // their next look at the flags, and what they make is handed to nobody.
    going_.store(true);
    cancel_->store(true);
    lister_.clear();
    reader_.clear();
    reader_.waitForDone();
    lister_.waitForDone();
    if (inotify_ >= 0) ::close(inotify_);
}

VdirCalStore::Stamp VdirCalStore::statPath(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Stamp{};
    return VdirScan::stampOf(st);
}

bool VdirCalStore::reading() const {
    return std::any_of(collections_.begin(), collections_.end(), [](const auto &c) { return c.second.readJob != 0; });
}

bool VdirCalStore::expanding() const {
    return std::any_of(collections_.begin(), collections_.end(), [](const auto &c) { return c.second.expandJob != 0; });
}

qint64 VdirCalStore::nowMs() const {
    return config_.now ? config_.now().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void VdirCalStore::reset() {
    // Reads still running belong to the store as it was: they stop, and what
    // they read is dropped.
    if (cancel_) cancel_->store(true);
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    roots_.clear();
    collections_.clear();
    watched_.clear();
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);  // without it every call stats the folders
    for (const VdirRoot &r : config_.roots) roots_.push_back(Root{r, Stamp{}, {}});
    settle();
}

void VdirCalStore::requestAccess(CalEntity, std::function<void(bool)> done) {
    QMetaObject::invokeMethod(
        &answers_,
        [this, done = std::move(done)] {
            bool granted = false;
            for (const VdirRoot &r : config_.roots) {
                const QFileInfo fi(r.path);
                granted = granted || (fi.isDir() && fi.isReadable() && fi.isExecutable());
            }
            if (!granted) {
                if (done) done(false);
                return;
            }
            // What the program does first with its access (the brief's context,
            // the meeting check) should see every item: a grant is answered once
            // the folders are read, or after kAccessWaitMs at the most.
            refresh();
            auto answer = std::make_shared<std::function<void()>>([done] {
                if (done) done(true);
            });
            afterReads_.push_back(answer);
            QTimer::singleShot(kAccessWaitMs, &answers_, [answer] {
                if (*answer) std::exchange(*answer, nullptr)();
            });
            settle();
        },
        Qt::QueuedConnection);
}

// Answers what waits for the reads once none is under way (and, from the
// next turn of the event loop, those waiting for some of them).
void VdirCalStore::settle() {
    if (!waiters_.empty() && !answering_) {
        answering_ = true;
        QMetaObject::invokeMethod(
            &answers_, [this] { answerWaiters(); }, Qt::QueuedConnection);
    }
    if (reading() || expanding()) return;
    auto waiting = std::exchange(afterReads_, {});
    for (const auto &answer : waiting)
        if (*answer) std::exchange(*answer, nullptr)();
}

void VdirCalStore::refresh() {
    drainEvents();
    for (Root &root : roots_) {
        if (root.wd >= 0 && !root.dirty) continue;
        const Stamp s = statPath(root.cfg.path);
        if (root.dirty || !(s == root.stamp)) {
            root.dirty = false;
            root.stamp = s;
            relistRoot(root);
        }
    }
    for (auto &[path, c] : collections_) {
        if (c.readJob) continue;  // changes meanwhile wait for the read under way
        if (c.wd < 0 || c.fullScan) {
            const Stamp s = statPath(path);
            if (c.fullScan || !(s == c.dirStamp)) {
                c.dirStamp = s;
                readItems(c, true);
            }
        } else if (!c.dirtyNames.isEmpty()) {
            readItems(c, false);
        }
        // What was read in place is expanded around the present (or the window
        // the collection has) before it is asked for.
        if (!c.readJob && !c.expandJob) {
            const auto [from, to] = c.index.window().value_or(VdirIndex::firstQueries(nowMs()));
            if (!c.index.covers(from, to)) expand(c, from, to);
        }
    }
}

int VdirCalStore::watch(const QString &path) {
    if (inotify_ < 0) return -1;
    const int wd = inotify_add_watch(inotify_, QFile::encodeName(path).constData(),
                                     IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd >= 0) watched_[wd] = path;
    return wd;
}

// One non-blocking read of the change queue: nothing changed, nothing done.
void VdirCalStore::drainEvents() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buf, sizeof buf);
        if (n <= 0) return;
        for (char *p = buf; p < buf + n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                for (Root &r : roots_) r.dirty = true;
                for (auto &[path, c] : collections_) c.fullScan = true;
                continue;
            }
            const auto w = watched_.find(ev->wd);
            if (w == watched_.end()) continue;
            const QString path = w->second;
            if (ev->mask & IN_IGNORED) watched_.erase(w);
            bool isRoot = false;
            for (Root &r : roots_)
                if (r.cfg.path == path) {
                    isRoot = true;
                    r.dirty = true;
                    if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) r.wd = -1;
                }
            if (isRoot) continue;
            auto c = collections_.find(path);
            if (c == collections_.end()) continue;
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                c->second.wd = -1;
                c->second.fullScan = true;
                if (const Root *r = rootOf(c->second)) const_cast<Root *>(r)->dirty = true;
            } else if (ev->len > 0) {
                Collection &col = c->second;
                if (col.fullScan) continue;
                if (col.dirtyNames.size() < kMaxDirtyNames) {
                    col.dirtyNames.insert(QFile::decodeName(ev->name));
                } else {  // so many changed: the folder is looked at whole
                    col.fullScan = true;
                    col.dirtyNames.clear();
                }
            } else {
                c->second.fullScan = true;
            }
        }
    }
}

void VdirCalStore::relistRoot(Root &root) {
    if (root.wd < 0 && root.stamp.inode != 0) root.wd = watch(root.cfg.path);
    QStringList dirs;
    if (root.stamp.inode != 0) {
        QDir d(root.cfg.path);
        for (const QString &name : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            dirs.append(QDir::cleanPath(d.absoluteFilePath(name)));
    }
    for (const QString &gone : root.collectionDirs)
        if (!dirs.contains(gone)) {
            auto it = collections_.find(gone);
            if (it != collections_.end() && it->second.wd >= 0) {
                inotify_rm_watch(inotify_, it->second.wd);
                watched_.erase(it->second.wd);
            }
            collections_.erase(gone);
        }
    for (const QString &dir : dirs) {
        if (collections_.count(dir)) continue;
        Collection &c = collections_[dir];
        c.info.id = dir;
        c.info.sourceId = root.cfg.path;
        c.wd = watch(dir);  // before the first scan, so no change slips between
    }
    root.collectionDirs = dirs;
}

void VdirCalStore::readMetadata(Collection &c, const Root &root) {
    const QDir dir(c.info.id);
    auto readSmall = [&](const char *name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        const BoundedRead::Result r = BoundedRead::whole(path, kMaxSettingBytes);
        if (!r.ok()) {
            if (r.status != BoundedRead::Result::Status::missing)
                say({VdirScan::Note{QStringLiteral("setting:") + path,
                                    QStringLiteral("calendar setting left unread: %1 (%2)").arg(path, r.reason)}});
            return QString();
        }
        ++filesRead_;
        return QString::fromUtf8(r.bytes).section(u'\n', 0, 0).trimmed();
    };
    const QString name = readSmall("displayname");
    c.info.title = name.isEmpty() ? QFileInfo(c.info.id).fileName() : name;
    const QString color = readSmall("color");
    c.info.color.reset();
    if (!color.isEmpty()) {
        QColor q;
        if (color.size() == 9 && color.startsWith(u'#'))  // #RRGGBBAA
            q = QColor::fromRgba((color.mid(7, 2).toUInt(nullptr, 16) << 24) | color.mid(1, 6).toUInt(nullptr, 16));
        else
            q = QColor::fromString(color);
        if (q.isValid()) c.info.color = q;
    }
    const bool subscription = config_.subscriptions.contains(c.info.id);
    c.info.type = subscription ? CalType::Subscription : root.cfg.synced ? CalType::Synced : CalType::Local;
    c.info.readOnly = subscription || !QFileInfo(c.info.id).isWritable();
    c.componentsHint = readSmall(kComponentsFile).toUpper();
    deriveKinds(c);
}

// What the collection may hold: its hint file's word, else what its items are.
void VdirCalStore::deriveKinds(Collection &c) {
    if (c.componentsHint == QLatin1String("VEVENT") || c.componentsHint == QLatin1String("VTODO")) {
        c.info.events = c.componentsHint == QLatin1String("VEVENT");
        c.info.reminders = !c.info.events;
        return;
    }
    const bool ev = c.index.events() > 0, td = c.index.reminders() > 0;
    c.info.events = ev || !td;
    c.info.reminders = td || !ev;
}

// Reads the new and changed item files of the folder (all of it, or the files
// named by change events): a few in place, more on the reader thread.
void VdirCalStore::readItems(Collection &c, bool wholeFolder) {
    VdirScan::Job job;
    job.dir = c.info.id;
    job.wholeFolder = wholeFolder;
    job.own = own_;
    job.limits = limits_;
    job.nowMs = nowMs();
    bool metadata = wholeFolder;
    for (const QString &name : std::as_const(c.dirtyNames)) {
        if (name == QLatin1String("displayname") || name == QLatin1String("color") ||
            name == QLatin1String(kComponentsFile))
            metadata = true;
        else if (!wholeFolder && validFileName(name))
            job.names.append(name);
    }
    c.dirtyNames.clear();
    c.fullScan = false;
    if (metadata)
        if (const Root *r = rootOf(c)) readMetadata(c, *r);
    if (!wholeFolder && job.names.isEmpty()) return;
    if (wholeFolder && c.items.size() + c.notHeld.size() > kCopyItems) {  // read on the reader, what it knows copied first
        c.readJob = ++lastJob_;
        c.touched.clear();
        // From the next turn of the event loop: the call that started it goes on at once.
        QMetaObject::invokeMethod(
            &reads_,
            [this, job = std::make_shared<VdirScan::Job>(std::move(job)), id = c.readJob] {
                copyKnown(job, id, std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    if (wholeFolder) {
        for (const auto &[file, item] : c.items) job.known.emplace_hint(job.known.end(), file, item.stamp);
        for (const auto &[file, notHeld] : c.notHeld) job.known.emplace(file, notHeld.stamp);
    } else {
        for (const QString &name : std::as_const(job.names)) {
            if (const auto it = c.items.find(name); it != c.items.end())
                job.known.emplace(name, it->second.stamp);
            else if (const auto n = c.notHeld.find(name); n != c.notHeld.end())
                job.known.emplace(name, n->second.stamp);
        }
    }
    if (VdirScan::small(job)) {
        VdirScan::Result inPlace = VdirScan::runInPlace(job);
        if (!inPlace.cancelled) {
            takeIn(c, std::move(inPlace));
            return;
        }
        // Its files are heavier to read than their size tells: the reader reads them.
    }
    c.readJob = ++lastJob_;
    c.touched.clear();
    readOnReader(std::make_shared<VdirScan::Job>(std::move(job)), nullptr, c.readJob, cancel_);
}

// Copies the stamps of the files a whole-folder read knows (those held, then
// those not), kCopyItems a turn of the event loop, after `last` (what changes
// meanwhile is this thread's: touched), then hands the read to the reader.
void VdirCalStore::copyKnown(const std::shared_ptr<VdirScan::Job> &job, quint64 id, std::optional<QString> last,
                             bool notHeld) {
    const auto it = collections_.find(job->dir);
    if (it == collections_.end() || it->second.readJob != id) return;
    auto copy = [&](const auto &files, auto stampOf) {
        auto file = last ? files.upper_bound(*last) : files.begin();
        for (std::size_t n = 0; file != files.end() && n < kCopyItems; ++file, ++n)
            job->known.emplace(file->first, stampOf(file->second));
        return file == files.end() ? std::optional<QString>() : std::optional(std::prev(file)->first);
    };
    const std::optional<QString> next =
        notHeld ? copy(it->second.notHeld, [](const VdirScan::NotHeld &n) { return n.stamp; })
                : copy(it->second.items, [](const Item &item) { return item.stamp; });
    if (next || !notHeld) {
        QMetaObject::invokeMethod(
            &reads_, [this, job, id, next, notHeld] { copyKnown(job, id, next, notHeld || !next); },
            Qt::QueuedConnection);
        return;
    }
    readOnReader(job, nullptr, id, cancel_);
}

// One turn of a read on the reader thread (the first lists the folder there),
// or of the first expansion of what it read; the next goes to the back of the
// reader's queue.
void VdirCalStore::readOnReader(std::shared_ptr<VdirScan::Job> job, std::shared_ptr<VdirScan::Reading> reading,
                                quint64 id, std::shared_ptr<std::atomic<bool>> cancel) {
    reader_.start([this, job, reading, id, cancel]() mutable {
        if (cancel->load()) return;
        if (!reading) reading = std::make_shared<VdirScan::Reading>(*job);
        const auto until = std::chrono::steady_clock::now() + kTurnTime;
        if (!reading->turn(cancel.get(), kTurnFiles, until) || !reading->expand(cancel.get(), kTurnFiles, until)) {
            readOnReader(job, reading, id, cancel);
            return;
        }
        auto result = std::make_shared<VdirScan::Result>(reading->finish(cancel.get()));
        if (result->cancelled) return;
        handIn([this, dir = job->dir, id, result] { finished(dir, id, std::move(*result)); });
    });
}

// From the reader thread: what it made is taken in on this thread, from the
// event loop.
void VdirCalStore::handIn(HandIns::HandIn handIn) {
    handIns_.put(std::move(handIn));
    QMetaObject::invokeMethod(
        &reads_, [this] { takeHandIns(); }, Qt::QueuedConnection);
}

void VdirCalStore::takeHandIns() {
    for (const HandIns::HandIn &h : handIns_.take()) h();
}

// A read of the reader thread is taken in, unless the folder went or was read
// afresh since: at once when the reader made the collection's index, else a
// slice of its changes at a time, each in its own turn of the event loop.
void VdirCalStore::finished(const QString &dir, quint64 job, VdirScan::Result result) {
    const auto it = collections_.find(dir);
    if (it == collections_.end() || it->second.readJob != job) return;
    Collection &c = it->second;
    if (result.index) {
        // What this thread wrote, removed or read meanwhile stays as it is now.
        std::map<QString, std::optional<Item>> mine;
        for (const QString &file : std::as_const(c.touched)) {
            const auto item = c.items.find(file);
            mine[file] = item == c.items.end() ? std::nullopt : std::optional<Item>(item->second);
        }
        c.touched.clear();
        const std::size_t taken = result.read.size();
        takeIn(c, std::move(result));
        for (auto &[file, item] : mine) put(c, file, std::move(item));
        letGo();
        trimAfter(taken);
        deriveKinds(c);
        c.readJob = 0;
        changed();
        emit reads_.finished(dir);
        settle();
        return;
    }
    c.intake = std::make_shared<VdirScan::Result>(std::move(result));
    takeSlice(dir, job, kSliceChanges);
}

// Takes in up to `changes` of the read's changes; the rest in the next turn of
// the event loop.
void VdirCalStore::takeSlice(const QString &dir, quint64 job, int changes) {
    const auto it = collections_.find(dir);
    if (it == collections_.end() || it->second.readJob != job || !it->second.intake) return;
    Collection &c = it->second;
    VdirScan::Result &r = *c.intake;
    // Files this thread changed while the reader worked keep what it made of them.
    int left = changes;
    while (left > 0 && !r.gone.isEmpty()) {
        const QString file = r.gone.takeLast();
        if (!c.touched.contains(file)) put(c, file, std::nullopt);
        --left;
    }
    while (left > 0 && !r.notHeld.empty()) {
        auto node = r.notHeld.extract(r.notHeld.begin());
        if (!c.touched.contains(node.key())) setAside(c, node.key(), node.mapped());
        --left;
    }
    while (left > 0 && !r.read.empty()) {
        auto node = r.read.extract(r.read.begin());
        if (!c.touched.contains(node.key())) put(c, node.key(), std::move(node.mapped()));
        --left;
    }
    letGo();
    if (!r.gone.isEmpty() || !r.notHeld.empty() || !r.read.empty()) {
        QMetaObject::invokeMethod(
            &reads_, [this, dir, job] { takeSlice(dir, job, kSliceChanges); }, Qt::QueuedConnection);
        return;
    }
    filesRead_ += r.filesRead;
    if (r.wholeFolder) c.unlooked = r.unlooked;
    say(r.notes);
    const std::size_t taken = r.filesRead;
    reader_.start([done = std::move(c.intake)] {});  // what is left of it goes on the reader: it may be large
    trimAfter(taken);
    c.touched.clear();
    deriveKinds(c);
    c.readJob = 0;
    refill(c);
    sayOver(c);
    sayBound(c);  // files left out for the bound may have gone
    changed();
    emit reads_.finished(dir);
    settle();
}

// A read made in place (or the reader's index) taken in at once.
void VdirCalStore::takeIn(Collection &c, VdirScan::Result result) {
    if (result.index) {
        c.items.swap(result.read);
        c.byKey.swap(result.byKey);
        c.notHeld.swap(result.notHeld);
        c.overByKey.clear();
        for (const auto &[file, n] : c.notHeld)
            if (n.over) {
                c.overByKey.emplace(n.key, file);
                c.maxOverMs = std::max(c.maxOverMs, n.toMs - n.fromMs);
            }
        c.unlooked = result.unlooked;
        c.index = std::move(*result.index);
        // An expansion under way was of the items as they were.
        c.expandJob = 0;
        sayOver(c);
        sayBound(c);
        sayCutShort(c);
    } else {
        for (const QString &file : std::as_const(result.gone)) put(c, file, std::nullopt);
        for (const auto &[file, notHeld] : result.notHeld) setAside(c, file, notHeld);
        for (auto &[file, item] : result.read) put(c, file, std::move(item));
        if (result.wholeFolder) c.unlooked = result.unlooked;
        refill(c);
        sayOver(c);
        sayBound(c);  // files left out for the bound may have gone
        letGo();
    }
    if (result.index || !result.gone.isEmpty() || !result.read.empty() || !result.notHeld.empty()) changed();
    filesRead_ += result.filesRead;
    say(result.notes);
    deriveKinds(c);
}

void VdirCalStore::changed() {
    if (!changed_ || std::exchange(changing_, true)) return;
    QMetaObject::invokeMethod(
        &reads_,
        [this] {
            changing_ = false;
            if (changed_) changed_();
        },
        Qt::QueuedConnection);
}

// The collection's item for `file` becomes `item` (none: it has none).
void VdirCalStore::put(Collection &c, const QString &file, std::optional<Item> item, bool anyway) {
    if (const auto n = c.notHeld.find(file); n != c.notHeld.end()) {
        if (n->second.over) c.overByKey.erase({n->second.key, file});
        c.notHeld.erase(n);
    }
    const auto it = c.items.find(file);
    if (it != c.items.end()) c.byKey.erase({VdirScan::presentKey(it->second.ics), file});
    if (!item) {
        if (it == c.items.end()) return;
        c.index.update(file, &it->second, nullptr);
        leftBehind_.push_back(std::move(c.items.extract(it).mapped()));
        return;
    }
    const std::pair<qint64, QString> key{VdirScan::presentKey(item->ics), file};
    if (it != c.items.end()) {
        c.index.update(file, &it->second, &*item);
        leftBehind_.push_back(std::exchange(it->second, std::move(*item)));
        c.byKey.insert(key);
        return;
    }
    if (!anyway && c.items.size() >= std::size_t(std::max(0, limits_.items))) {
        // Full: the one that starts last is not held.
        if (c.byKey.empty() || !(key < *c.byKey.rbegin())) {
            notHold(c, file, VdirScan::over(*item));
            return;
        }
        const QString last = c.byKey.rbegin()->second;
        const VdirScan::NotHeld over = VdirScan::over(c.items.at(last));
        put(c, last, std::nullopt);
        notHold(c, last, over);
    }
    const auto made = c.items.emplace(file, std::move(*item)).first;
    c.index.update(file, nullptr, &made->second);
    c.byKey.insert(key);
}

void VdirCalStore::setAside(Collection &c, const QString &file, const VdirScan::NotHeld &notHeld) {
    put(c, file, std::nullopt);
    if (notHeld.over)
        notHold(c, file, notHeld);
    else
        c.notHeld.insert_or_assign(file, notHeld);
}

void VdirCalStore::notHold(Collection &c, const QString &file, const VdirScan::NotHeld &over) {
    c.notHeld.insert_or_assign(file, over);
    c.overByKey.emplace(over.key, file);
    c.maxOverMs = std::max(c.maxOverMs, over.toMs - over.fromMs);
}

// The files over the limit that fit now are forgotten and named to be read:
// the next call reads them (the whole folder again where no change watch is set).
void VdirCalStore::refill(Collection &c) {
    while (c.items.size() < std::size_t(std::max(0, limits_.items)) && !c.overByKey.empty()) {
        const QString file = c.overByKey.begin()->second;
        c.overByKey.erase(c.overByKey.begin());
        c.notHeld.erase(file);
        if (c.wd >= 0)
            c.dirtyNames.insert(file);
        else
            c.fullScan = true;
    }
}

void VdirCalStore::letGo() {
    if (leftBehind_.empty()) return;
    reader_.start([items = std::exchange(leftBehind_, {})] {});
}

// What a take-in of `taken` items left goes on the reader (it was asked to
// let go of it before); once the store is quiet, the heap gives its freed
// memory back there. That memory is of the reader's heap arena (its items
// were made there), so the release holds none of this thread's allocations.
void VdirCalStore::trimAfter(std::size_t taken) {
    if (!config_.releaseMemory || taken < kReleaseAfterItems) return;
    quiet_.start(config_.quietBeforeReleaseMs);
}

// Work of the store puts a wanted release off: it waits for a quiet spell,
// so that it gives back no memory that the work takes again at once.
void VdirCalStore::putTrimOff() {
    if (quiet_.isActive()) quiet_.start(config_.quietBeforeReleaseMs);
}

// One release at a time, when nothing is read or expanded.
void VdirCalStore::trimWhenQuiet() {
    if (reading() || expanding()) {
        quiet_.start(config_.quietBeforeReleaseMs);
        return;
    }
    if (trimQueued_->exchange(true)) return;
    reader_.start([release = config_.releaseMemory, queued = trimQueued_] {
        queued->store(false);
        release();
    });
}

// The reader expands the collection's repeating events over a window holding
// [fromMs, toMs), or the changed ones waiting: from copies of their items, so
// that this thread goes on changing them meanwhile. One expansion at a time:
// a query while it runs is answered from what is expanded, and asks again
// once it is taken in, when it still needs to. Its copying begins at the next
// turn of the event loop: the call that starts it goes on at once.
void VdirCalStore::expand(Collection &c, qint64 fromMs, qint64 toMs) {
    if (c.expandJob) return;
    c.expandJob = ++lastJob_;
    auto job = std::make_shared<ExpandJob>();
    job->dir = c.info.id;
    job->id = c.expandJob;
    job->fromMs = fromMs;
    job->toMs = toMs;
    job->presentMs = nowMs();
    job->whole = c.index.movesWindow(fromMs, toMs);
    job->index = c.index.expansion();
    QMetaObject::invokeMethod(
        &reads_, [this, job] { copyForExpansion(job); }, Qt::QueuedConnection);
}

// Copies the items an expansion needs, kCopyItems a turn of the event loop
// (what changes meanwhile is expanded again after), then hands it to the reader.
void VdirCalStore::copyForExpansion(const std::shared_ptr<ExpandJob> &job) {
    const auto it = collections_.find(job->dir);
    if (it == collections_.end() || it->second.expandJob != job->id) return;
    const VdirScan::Items &items = it->second.items;
    bool done = true;
    if (job->whole) {
        auto item = job->copied ? items.upper_bound(*job->copied) : items.begin();
        for (std::size_t n = 0; item != items.end() && n < kCopyItems; ++item, ++n)
            if (item->second.ics.recurrence) job->items.emplace_hint(job->items.end(), *item);
        done = item == items.end();
        if (!done) job->copied = std::prev(item)->first;
    } else {
        const std::vector<QString> files = job->index.filesToCover(job->copied, kCopyItems);
        for (const QString &file : files)
            if (const auto item = items.find(file); item != items.end()) job->items.emplace_hint(job->items.end(), *item);
        done = files.size() < kCopyItems;
        if (!files.empty()) job->copied = files.back();
    }
    if (!done) {
        QMetaObject::invokeMethod(
            &reads_, [this, job] { copyForExpansion(job); }, Qt::QueuedConnection);
        return;
    }
    expandOnReader(job, cancel_);
}

// One turn of the expansion on the reader; the next goes to the back of its queue.
void VdirCalStore::expandOnReader(std::shared_ptr<ExpandJob> job, std::shared_ptr<std::atomic<bool>> cancel) {
    reader_.start([this, job, cancel] {
        if (cancel->load()) return;
        if (!std::exchange(job->begun, true)) job->index.beginCover(job->items, job->dir, job->fromMs, job->toMs, job->presentMs);
        if (!job->index.coverTurn(cancel.get(), kTurnFiles, std::chrono::steady_clock::now() + kTurnTime)) {
            expandOnReader(job, cancel);
            return;
        }
        if (cancel->load()) return;
        job->index.endCover();
        job->items = {};  // let go of here, not on the thread that takes the expansion in
        handIn([this, job] { expanded(job->dir, job->id, std::move(job->index)); });
    });
}

void VdirCalStore::expanded(const QString &dir, quint64 job, VdirIndex done) {
    const auto it = collections_.find(dir);
    if (it == collections_.end() || it->second.expandJob != job) return;
    Collection &c = it->second;
    // What it held goes on the reader: letting go of a large expansion takes a while.
    VdirIndex::LeftBehind old = c.index.adopt(std::move(done));
    const std::size_t taken = old.expansion ? old.expansion->expanded.size() : 0;
    reader_.start([old = std::move(old), done = std::move(done)] {});
    trimAfter(taken);
    c.expandJob = 0;
    sayBound(c);
    sayCutShort(c);
    changed();
    emit reads_.finished(dir);
    settle();
}

// The files the collection's bound leaves out of its window, counted once the
// window is expanded: said when the count changes, and when it is none again.
void VdirCalStore::sayBound(const Collection &c) {
    if (!c.index.settled()) return;
    const int left = c.index.overTheBound();
    int &said = boundSaid_[c.info.id];
    if (left == said) return;
    said = left;
    line(left ? QStringLiteral("calendar folder %1 repeats more than %2 times in the weeks around the days asked for; "
                               "%3 of its repeating events left out")
                    .arg(c.info.id)
                    .arg(VdirIndex::kMaxOccurrences)
                    .arg(left)
              : QStringLiteral("calendar folder %1 repeats no more than %2 times in the weeks around the days asked "
                               "for now; none of its repeating events left out")
                    .arg(c.info.id)
                    .arg(VdirIndex::kMaxOccurrences));
}

// The files the collection's limit leaves unread, said when their count changes.
void VdirCalStore::sayOver(const Collection &c) {
    std::size_t &said = overSaid_[c.info.id];
    if (c.overByKey.size() == said) return;
    said = c.overByKey.size();
    line(said ? QStringLiteral("calendar folder %1 holds more than %2 items of the present and to come; the %3 that "
                               "start last are left unread")
                    .arg(c.info.id)
                    .arg(limits_.items)
                    .arg(said)
              : QStringLiteral("calendar folder %1 holds no more than %2 items of the present and to come now; none "
                               "is left unread")
                    .arg(c.info.id)
                    .arg(limits_.items));
}

VdirCalStore::Lost VdirCalStore::lacking(const Collection &c, qint64 fromMs, qint64 toMs) const {
    Lost lost;
    lost.unlooked = c.unlooked;
    lost.unexpanded = c.index.lacking(fromMs, toMs);
    // Those over the limit start after those held: few start before the span's end.
    for (auto o = c.overByKey.begin(); o != c.overByKey.end() && o->first < toMs; ++o) {
        const VdirScan::NotHeld &n = c.notHeld.at(o->second);
        if (n.event && n.fromMs < toMs && (n.toMs > fromMs || (n.fromMs == n.toMs && n.fromMs >= fromMs)))
            ++lost.unread;
    }
    return lost;
}

// A file this thread changes while the reader reads its folder.
void VdirCalStore::touch(Collection &c, const QString &file) {
    if (c.readJob) c.touched.insert(file);
}

void VdirCalStore::say(const QList<VdirScan::Note> &notes) {
    for (const VdirScan::Note &n : notes) {
        const QString &key = n.key.isEmpty() ? n.text : n.key;
        if (said_.contains(key)) continue;
        said_.insert(key);
        line(n.text);
    }
}

void VdirCalStore::line(const QString &text) { std::fprintf(stderr, "wrenfield: %s\n", qPrintable(text)); }

// The files whose occurrences the collection's index cut short, each said
// once by name while the window has no more than three of them; past them,
// one line for the folder, said once, counts those of the window and names
// the first three.
void VdirCalStore::sayCutShort(Collection &c) {
    const QStringList fresh = c.index.takeCutShort();
    const QString folderKey = QStringLiteral("cuts:") + c.info.id;
    if (fresh.isEmpty() || said_.contains(folderKey)) return;
    const std::set<QString> &now = c.index.cutShortNow();
    if (now.size() > std::size_t(kCutShortNamed)) {
        QStringList first;
        for (auto it = now.begin(); first.size() < kCutShortNamed; ++it) first << *it;
        say({VdirScan::Note{folderKey,
                            QStringLiteral("calendar folder %1 has %2 files whose events have more "
                                           "occurrences than their share of an expansion takes (%3 and %4 "
                                           "more); only their first occurrences are read")
                                .arg(c.info.id, QString::number(now.size()), first.join(QStringLiteral(", ")),
                                     QString::number(now.size() - kCutShortNamed))}});
        return;
    }
    QList<VdirScan::Note> notes;
    for (const QString &file : fresh) {
        if (!now.count(file)) continue;
        const QString path = itemPath(c, file);
        notes.append(VdirScan::Note{QStringLiteral("cut:") + path,
                                    QStringLiteral("calendar event in %1 has more occurrences than its share of an "
                                                   "expansion takes; only its first occurrences are read")
                                        .arg(path)});
    }
    say(notes);
}

const VdirCalStore::Root *VdirCalStore::rootOf(const Collection &c) const {
    for (const Root &r : roots_)
        if (r.cfg.path == c.info.sourceId) return &r;
    return nullptr;
}

QString VdirCalStore::itemPath(const Collection &c, const QString &file) { return c.info.id + u'/' + file; }

CalEvent VdirCalStore::eventOf(const Collection &c, const QString &file, const Item &item) {
    CalEvent e = item.ics.event;
    e.id = itemPath(c, file);
    e.calendarId = c.info.id;
    return e;
}

CalReminder VdirCalStore::reminderOf(const Collection &c, const QString &file, const Item &item) {
    CalReminder r = item.ics.todo;
    r.id = itemPath(c, file);
    r.calendarId = c.info.id;
    return r;
}

QList<CalSource> VdirCalStore::sources() {
    QList<CalSource> out;
    for (const Root &r : roots_) out.append(CalSource{r.cfg.path, QFileInfo(r.cfg.path).fileName(), r.cfg.synced});
    return out;
}

std::optional<CalSource> VdirCalStore::defaultSource() {
    refresh();
    for (const Root &r : roots_) {
        const QFileInfo fi(r.cfg.path);
        if (fi.isDir() && fi.isWritable()) return CalSource{r.cfg.path, fi.fileName(), r.cfg.synced};
    }
    return std::nullopt;
}

QList<CalCollection> VdirCalStore::calendars(CalEntity entity) {
    refresh();
    QList<CalCollection> out;
    for (const Root &r : roots_)
        for (const QString &dir : r.collectionDirs) {
            auto it = collections_.find(dir);
            if (it == collections_.end()) continue;
            const CalCollection &info = it->second.info;
            if (entity == CalEntity::Events ? info.events : info.reminders) out.append(info);
        }
    return out;
}

std::optional<CalCollection> VdirCalStore::calendar(const QString &id) {
    refresh();
    auto it = collections_.find(QDir::cleanPath(id));
    if (it == collections_.end()) return std::nullopt;
    return it->second.info;
}

std::optional<CalCollection> VdirCalStore::defaultReminderList() {
    refresh();
    for (const Root &r : roots_)
        for (const QString &dir : r.collectionDirs) {
            auto it = collections_.find(dir);
            if (it == collections_.end() || it->second.info.readOnly) continue;
            const Collection &c = it->second;
            const bool holdsTodos = c.componentsHint == QLatin1String("VTODO") || c.index.reminders() > 0;
            if (holdsTodos) return c.info;
        }
    return std::nullopt;
}

std::optional<CalCollection> VdirCalStore::createCalendar(CalEntity entity, const QString &title,
                                                          std::optional<QColor> color, const QString &sourceId,
                                                          QString *error) {
    refresh();
    const Root *root = nullptr;
    for (const Root &r : roots_)
        if (r.cfg.path == QDir::cleanPath(sourceId)) root = &r;
    auto fail = [&](const QString &why) -> std::optional<CalCollection> {
        refuse(error, why);
        return std::nullopt;
    };
    if (!root) return fail(QStringLiteral("No such calendar account."));
    if (title.trimmed().isEmpty()) return fail(QStringLiteral("A calendar needs a title."));
    const QString name = slug(title) + (entity == CalEntity::Reminders ? QStringLiteral("-reminders") : QString());
    QList<VdirFolders::File> files{{QStringLiteral("displayname"), title.toUtf8()},
                                   {QLatin1String(kComponentsFile), entity == CalEntity::Events ? "VEVENT" : "VTODO"}};
    if (color) files.append({QStringLiteral("color"), color->name(QColor::HexRgb).toUpper().toUtf8()});
    // Whole or not at all: a half-made folder would be taken for someone else's calendar.
    const auto dir = VdirFolders::makeCollection(root->cfg.path, name, files, error);
    if (!dir) return std::nullopt;
    return calendar(*dir);
}

void VdirCalStore::aheadOfQuery(Collection &c, qint64 fromMs, qint64 toMs) {
    // Asked near the end of the expanded weeks (the present moving on, as
    // the meeting check asks), the reader expands ahead, so that tomorrow
    // is expanded before the brief's context asks for it.
    const auto window = c.index.window();
    if (!c.index.covers(fromMs, toMs))
        expand(c, fromMs, toMs);
    else if (window && toMs + kAheadMs > window->second)
        expand(c, fromMs, toMs + kAheadMs);
}

QList<CalEvent> VdirCalStore::events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                                     const EventFilter &keep) {
    refresh();
    const qint64 f = from.toMSecsSinceEpoch(), t = to.toMSecsSinceEpoch();
    if (t < f) return {};
    std::vector<QList<CalEvent>> found;
    for (const QString &id : calendarIds) {
        auto it = collections_.find(id);
        if (it == collections_.end()) continue;
        Collection &c = it->second;
        aheadOfQuery(c, f, t);
        found.emplace_back();
        c.index.query(c.items, c.info.id, f, t, keep, found.back());
        sayCutShort(c);
    }
    return QueryBound::cut(std::move(found), kMaxOccurrencesPerQuery);
}

void VdirCalStore::eventsOffThread(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, Use use,
                                   std::function<void()> done, const EventFilter &keep) {
    refresh();
    putTrimOff();
    auto listing = std::make_shared<Listing>();
    listing->keep = keep;
    listing->fromMs = from.toMSecsSinceEpoch();
    listing->toMs = to.toMSecsSinceEpoch();
    if (listing->toMs >= listing->fromMs) listing->ids = calendarIds;
    listing->found.resize(std::size_t(listing->ids.size()));
    listing->use = std::move(use);
    listing->done = std::move(done);
    for (const QString &id : std::as_const(listing->ids))
        if (const auto it = collections_.find(id); it != collections_.end()) {
            aheadOfQuery(it->second, listing->fromMs, listing->toMs);
            sayCutShort(it->second);
        }
    gather(listing);
}

// Looks at kGatherEntries entries of the collections' indexes, then goes on in
// the next turn of the event loop; once all are gathered, the lister sorts
// and cuts them, hands them to `use` there, and `done` here.
void VdirCalStore::gather(const std::shared_ptr<Listing> &listing) {
    Listing &l = *listing;
    int budget = kGatherEntries;
    while (l.next < l.ids.size() && budget > 0) {
        const auto it = collections_.find(l.ids.at(l.next));
        if (it != collections_.end() && !it->second.index.queryPart(it->second.items, it->second.info.id, l.fromMs,
                                                                   l.toMs, l.keep, l.place, budget,
                                                                   l.found[std::size_t(l.next)]))
            break;
        if (it != collections_.end())
            if (const Lost lost = lacking(it->second, l.fromMs, l.toMs); lost.any()) l.lacking[it->first] = lost;
        ++l.next;
        l.place = {};
    }
    if (l.next < l.ids.size()) {
        QMetaObject::invokeMethod(
            &reads_, [this, listing] { gather(listing); }, Qt::QueuedConnection);
        return;
    }
    l.place = {};
    lister_.start([this, listing] {
        if (going_.load()) return;
        LeftOut leftOut = std::exchange(listing->lacking, {});
        QList<CalEvent> events = QueryBound::cut(std::exchange(listing->found, {}), kMaxOccurrencesPerQuery, &leftOut);
        if (going_.load()) return;
        if (listing->use) std::exchange(listing->use, nullptr)(std::move(events), std::move(leftOut));
        handIn([listing] {
            if (listing->done) std::exchange(listing->done, nullptr)();
        });
    });
}

// Answered at once when nothing is missing; else once the reader's hand-ins
// leave nothing missing (each settle() looks again from the event loop) or
// `waitMs` have passed.
void VdirCalStore::whenRead(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, int waitMs,
                            Unread done) {
    refresh();
    const qint64 f = from.toMSecsSinceEpoch(), t = to.toMSecsSinceEpoch();
    if (t < f || unread(calendarIds, f, t).isEmpty()) {
        if (done) done({});
        return;
    }
    auto waiter = std::make_shared<Waiter>(Waiter{calendarIds, f, t, std::move(done)});
    waiters_.push_back(waiter);
    QTimer::singleShot(std::max(0, waitMs), &answers_, [this, weak = std::weak_ptr<Waiter>(waiter)] {
        const auto w = weak.lock();
        if (!w) return;
        std::erase(waiters_, w);
        const QStringList missing = unread(w->ids, w->fromMs, w->toMs);
        if (w->done) w->done(missing);
    });
}

// The collections not read yet, or whose occurrences over [fromMs, toMs) are
// not expanded yet: what they miss is asked of the reader.
QStringList VdirCalStore::unread(const QStringList &calendarIds, qint64 fromMs, qint64 toMs) {
    QStringList out;
    for (const QString &id : calendarIds) {
        const auto it = collections_.find(id);
        if (it == collections_.end()) continue;
        Collection &c = it->second;
        if (c.readJob) {
            out << id;
        } else if (!c.index.covers(fromMs, toMs)) {
            out << id;
            expand(c, fromMs, toMs);
        }
    }
    return out;
}

// Answers those waiting in whenRead() whose collections are read now, in the
// order they asked (an answer may ask again: it waits for the next look).
void VdirCalStore::answerWaiters() {
    answering_ = false;
    refresh();
    std::vector<std::shared_ptr<Waiter>> ready;
    for (const auto &w : waiters_)
        if (unread(w->ids, w->fromMs, w->toMs).isEmpty()) ready.push_back(w);
    for (const auto &w : ready) std::erase(waiters_, w);
    for (const auto &w : ready)
        if (w->done) w->done({});
}

VdirCalStore::Found VdirCalStore::find(const QString &itemId, CalItemKind kind) {
    refresh();
    const int slash = itemId.lastIndexOf(u'/');
    if (slash <= 0) return {};
    const QString file = itemId.mid(slash + 1);
    if (!validFileName(file)) return {};
    auto c = collections_.find(itemId.left(slash));  // only folders the store knows
    if (c == collections_.end()) return {};
    Collection &col = c->second;
    auto it = col.items.find(file);
    if (it == col.items.end() && (col.readJob || col.notHeld.count(file))) {
        // Its folder is still being read, or it is not held: this one file is
        // read now, and held, whenever it is.
        VdirScan::Job one{col.info.id, false, {file}, {}, own_, limits_};
        VdirScan::Result read = VdirScan::run(one);
        for (auto &[name, item] : read.read) put(col, name, std::move(item), true);
        read.read.clear();
        takeIn(col, std::move(read));
        touch(col, file);
        it = col.items.find(file);
    }
    if (it == col.items.end() || (kind != CalItemKind::None && it->second.ics.kind != kind)) return {};
    return Found{&col, file, &it->second};
}

CalItemKind VdirCalStore::itemKind(const QString &id) {
    const Found f = find(id);
    return f ? f.item->ics.kind : CalItemKind::None;
}

std::optional<CalEvent> VdirCalStore::event(const QString &id) {
    const Found f = find(id, CalItemKind::Event);
    if (!f) return std::nullopt;
    return eventOf(*f.collection, f.file, *f.item);
}

std::optional<CalReminder> VdirCalStore::reminder(const QString &id) {
    const Found f = find(id, CalItemKind::Reminder);
    if (!f) return std::nullopt;
    return reminderOf(*f.collection, f.file, *f.item);
}

QList<CalReminder> VdirCalStore::reminders(const QString &calendarId) {
    refresh();
    QList<CalReminder> out;
    auto it = collections_.find(QDir::cleanPath(calendarId));
    if (it == collections_.end()) return out;
    for (const auto &[file, item] : it->second.items)
        if (item.ics.kind == CalItemKind::Reminder) out.append(reminderOf(it->second, file, item));
    return out;
}

bool VdirCalStore::writeItem(Collection &c, const QString &file, const QByteArray &text, QString *error) {
    const QString path = itemPath(c, file);
    if (!writeFileAtomically(path, text, error)) return false;
    // Keep the parsed item so the rescan that the folder change causes doesn't read it again.
    put(c, file, Item{statPath(path), Ics::parse(text, own_)});
    letGo();
    touch(c, file);
    changed();
    return true;
}

// A new item (empty id) becomes a new file in its collection; a stored one has
// its file rewritten. Events and reminders differ only in their words and codec.
bool VdirCalStore::saveItem(CalItemKind kind, QString &id, QString &calendarId, QString *error,
                            const std::function<QByteArray(const QString &uid)> &newText,
                            const std::function<QByteArray(const QByteArray &old)> &updatedText) {
    const bool isEvent = kind == CalItemKind::Event;
    auto readOnly = [&](const Collection &c) {
        return refuse(error, (isEvent ? QStringLiteral("The calendar \"%1\" is read-only.")
                                      : QStringLiteral("The list \"%1\" is read-only."))
                                 .arg(c.info.title));
    };
    QString file;
    Collection *c = nullptr;
    QByteArray text;
    if (id.isEmpty()) {
        refresh();
        auto it = collections_.find(QDir::cleanPath(calendarId));
        if (it == collections_.end())
            return refuse(error, isEvent ? QStringLiteral("The event has no calendar.")
                                         : QStringLiteral("The reminder has no list."));
        c = &it->second;
        if (c->info.readOnly) return readOnly(*c);
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        file = uid + QStringLiteral(".ics");
        text = newText(uid);
    } else {
        const Found f = find(id, kind);
        if (!f)
            return refuse(error, isEvent ? QStringLiteral("No event with this identifier.")
                                         : QStringLiteral("No reminder with this identifier."));
        c = f.collection;
        file = f.file;
        if (c->info.readOnly) return readOnly(*c);
        if (f.item->ics.recurrence) return refuse(error, QStringLiteral("Repeating events can't be changed here."));
        const BoundedRead::Result old = BoundedRead::whole(itemPath(*c, file), limits_.itemBytes);
        if (!old.ok()) return refuse(error, QStringLiteral("%1: %2").arg(itemPath(*c, file), old.reason));
        ++filesRead_;
        text = updatedText(old.bytes);
        if (text.isEmpty())
            return refuse(error, isEvent ? QStringLiteral("The event's file can't be read.")
                                         : QStringLiteral("The reminder's file can't be read."));
    }
    if (!writeItem(*c, file, text, error)) return false;
    id = itemPath(*c, file);
    calendarId = c->info.id;
    return true;
}

bool VdirCalStore::saveEvent(CalEvent &e, QString *error) {
    if (!e.start.isValid() || !e.end.isValid())
        return refuse(error, QStringLiteral("The event has no start or end date."));
    if (e.end < e.start) return refuse(error, QStringLiteral("The start date must be before the end date."));
    return saveItem(
        CalItemKind::Event, e.id, e.calendarId, error, [&](const QString &uid) { return Ics::newEvent(e, uid); },
        [&](const QByteArray &old) { return Ics::updateEvent(old, e); });
}

bool VdirCalStore::saveReminder(CalReminder &r, QString *error) {
    return saveItem(
        CalItemKind::Reminder, r.id, r.calendarId, error, [&](const QString &uid) { return Ics::newTodo(r, uid); },
        [&](const QByteArray &old) { return Ics::updateTodo(old, r); });
}

bool VdirCalStore::removeItem(const QString &id, CalItemKind kind, QString *error) {
    const Found f = find(id, kind);
    if (!f) return refuse(error, QStringLiteral("No item with this identifier."));
    Collection &c = *f.collection;
    if (c.info.readOnly) return refuse(error, QStringLiteral("The calendar \"%1\" is read-only.").arg(c.info.title));
    if (f.item->ics.recurrence) return refuse(error, QStringLiteral("Repeating events can't be removed here."));
    QFile file(itemPath(c, f.file));
    if (!file.remove()) return refuse(error, file.errorString());
    const QString gone = f.file;
    put(c, gone, std::nullopt);
    letGo();
    touch(c, gone);
    changed();
    return true;
}

bool VdirCalStore::removeEvent(const QString &id, QString *error) { return removeItem(id, CalItemKind::Event, error); }

bool VdirCalStore::removeReminder(const QString &id, QString *error) {
    return removeItem(id, CalItemKind::Reminder, error);
}
