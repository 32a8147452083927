/*
 * Keeps the sync state on disk in two JSON files, one for what the relay sent and one for this
 * computer's own outbox. Construction reads the outbox first and then the cache, which may finish
 * on another thread and arrive by signal. A save compares both parts with what was last read or
 * handed over for writing and writes those that differ, outbox before cache. Flags set while
 * reading make a later save put a damaged file aside before replacing it. Free functions do the
 * pruning, the lenient decoding and the encoding within a size budget.
 */
#include "sync/sync_cache.h"

#include "engine/records_json.h"
#include "platform/core/strict_json.h"
#include "platform/defaults/safe_files.h"
#include "records/microwave_iso.h"
#include "records/outside_text.h"
#include "platform/core/off_thread.h"
#include "sync/top_level_members.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cstdio>

using namespace StrictJson;

namespace {

// Reads the members of one JSON object into typed fields and gathers in `lossy`, across all its
// calls, whether anything was dropped. It holds the object by reference, so the object must
// outlive it.
struct Reader {
    const QJsonObject &o;
    bool lossy = false;

    // A member that is present but not of its type, or null, is a loss.
    template <typename T, typename F>
    void field(const char *key, T &out, F read) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return;
        T value{};
        if (read(v, value))
            out = std::move(value);
        else
            lossy = true;
    }

    template <typename T, typename F>
    void optField(const char *key, std::optional<T> &out, F read) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return;
        T value{};
        if (read(v, value))
            out = std::move(value);
        else
            lossy = true;
    }

    template <typename T, typename F>
    void list(const char *key, QList<T> &out, F decode) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return;
        if (!v.isArray()) {
            lossy = true;
            return;
        }
        for (const QJsonValue &e : v.toArray()) {
            std::optional<T> item = decode(e);
            if (item)
                out.append(std::move(*item));
            else
                lossy = true;
        }
    }
};

bool readDate(const QJsonValue &v, QDateTime &out) {
    const auto d = MicrowaveISO::decodeDate(v);
    if (d) out = *d;
    return d.has_value();
}

template <typename T>
QJsonArray arrayOf(const QList<T> &items) {
    QJsonArray arr;
    for (const T &i : items) arr.append(i.toJson());
    return arr;
}

// A deck mission as kept: its texts cut as they were at the door.
std::optional<Activity> deckMission(const QJsonValue &v) {
    std::optional<Activity> a = decodeActivity(v);
    // An id is not cut like the texts below: a mission whose id doesn't fit is dropped, since a
    // shortened id would no longer match the one it was sent under. The empty result makes
    // Reader::list() note a loss.
    if (!a || !OutsideText::fitsId(a->id)) return std::nullopt;
    a->name = OutsideText::title(a->name);
    a->how = OutsideText::body(a->how);
    a->emoji = OutsideText::symbol(a->emoji);
    a->category = OutsideText::title(a->category);
    return a;
}

// The relay's part alone, and this computer's part alone.
SyncCacheState relayPart(SyncCacheState s) {
    // With these fields emptied, two states that differ in their outbox alone compare equal, so
    // save() leaves the cache file as it is.
    s.outboxDirectives.clear();
    s.outboxAudibles.clear();
    s.activeDirectiveID.reset();
    return s;
}

// The members of this computer's part in a file.
const QList<QByteArray> kOutboxKeys{"outboxDirectives", "outboxAudibles", "activeDirectiveID"};

SyncCacheState outboxPart(const SyncCacheState &s) {
    SyncCacheState o;
    o.outboxDirectives = s.outboxDirectives;
    o.outboxAudibles = s.outboxAudibles;
    o.activeDirectiveID = s.activeDirectiveID;
    return o;
}

// Keeps, in order, the items `keep` says must stay and the newest `limit` of
// the others (newest by `when`).
template <typename T, typename Keep, typename When>
void keepNewest(QList<T> &items, qsizetype limit, Keep keep, When when) {
    // Only the items `keep` doesn't claim are counted, so claimed ones take no room from `limit`.
    QList<QDateTime> times;
    for (const T &i : items)
        if (!keep(i)) times << when(i);
    if (times.size() <= limit) return;
    if (limit <= 0) {  // none of the others stays (there is no oldest time that does)
        items.removeIf([&](const T &i) { return !keep(i); });
        return;
    }
    // Puts the time that bounds the newest `limit` in its sorted place, with none later before it
    // and none earlier after it. For times 1, 3, 3, 5 and a limit of 2 that place is index 2: the
    // cut is 3, and the part from there on holds one 3, so `atCut` is 1.
    std::nth_element(times.begin(), times.begin() + (times.size() - limit), times.end());
    const QDateTime cut = times[times.size() - limit];  // the oldest time that stays
    // Equal times at the cut: the later ones in the list stay.
    qsizetype atCut = std::count(times.begin() + (times.size() - limit), times.end(), cut);
    QList<T> kept;
    kept.reserve(limit);
    // Going from the back spends `atCut` on the later of the equal items, and prepending restores
    // the list's order. In that example the 5 and the second 3 stay. A claimed item ends the test
    // at `keep` and uses up none of `atCut`.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const T &item = items[i];
        const QDateTime t = when(item);
        if (keep(item) || t > cut || (t == cut && atCut-- > 0)) kept.prepend(item);
    }
    items = kept;
}

// Counts in millions of bytes, so the cache limit of 8 << 20, or 8388608 bytes, reads as 8.4.
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1e6, 'f', 1); }

}  // namespace

void pruneSyncCache(SyncCacheState &s, const QDateTime &now) {
    using namespace SyncCacheLimits;
    const QDateTime horizon = now.addDays(-horizonDays);
    QSet<QString> own;
    for (const SyncDirective &d : s.outboxDirectives) own.insert(d.id);
    if (s.activeDirectiveID) own.insert(*s.activeDirectiveID);
    auto ownBreak = [&](const SyncDirective &d) { return own.contains(d.id); };
    // A break goes only when both its start and its end lie before the horizon, so one begun 50
    // days ago and ending today stays.
    s.remoteDirectives.removeIf(
        [&](const SyncDirective &d) { return !ownBreak(d) && d.startedAt < horizon && d.endsAt < horizon; });
    keepNewest(s.remoteDirectives, keptDirectives, ownBreak, [](const SyncDirective &d) { return d.startedAt; });
    // A live mission outlasts the horizon, but the count limit after it exempts none: an old live
    // one can still go when there are more than 500.
    s.audibles.removeIf([&](const SyncAudible &a) { return a.createdAt < horizon && !a.isLive(now); });
    keepNewest(
        s.audibles, keptAudibles, [](const SyncAudible &) { return false; },
        [](const SyncAudible &a) { return a.createdAt; });
    if (s.byoaiMissionActivities.size() > deckMissions) s.byoaiMissionActivities.resize(deckMissions);
}

SyncCacheRead decodeSyncCache(const QByteArray &bytes, const QDateTime &decodedAt) {
    SyncCacheRead r;
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    // Anything that is not a JSON object returns early with `parsed` false and an empty state. For
    // a file read whole this counts like a loss: it is set aside before it is replaced.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return r;
    r.parsed = true;
    const QJsonObject o = doc.object();
    Reader in{o};
    SyncCacheState &s = r.state;
    in.field("sinceSeq", s.sinceSeq, readInt);
    in.list<SyncAudible>("audibles", s.audibles,
                         [&](const QJsonValue &e) { return SyncAudible::fromJson(e, decodedAt); });
    in.list<Activity>("byoaiMissionActivities", s.byoaiMissionActivities, deckMission);
    in.list<SyncDirective>("remoteDirectives", s.remoteDirectives, SyncDirective::fromJson);
    in.list<SyncDirective>("outboxDirectives", s.outboxDirectives, SyncDirective::fromJson);
    in.list<SyncAudible>("outboxAudibles", s.outboxAudibles,
                         [&](const QJsonValue &e) { return SyncAudible::fromJson(e, decodedAt); });
    in.optField("activeDirectiveID", s.activeDirectiveID, readString);
    in.field("byoaiLastSeq", s.byoaiLastSeq, readInt);
    in.list<QString>("byoaiAppliedNudgeIDs", s.byoaiAppliedNudgeIDs, [](const QJsonValue &e) {
        return e.isString() ? std::optional<QString>(e.toString()) : std::nullopt;
    });
    in.optField("lastSyncAt", s.lastSyncAt, readDate);
    r.lossy = in.lossy;
    for (const char *key : {"outboxDirectives", "outboxAudibles", "activeDirectiveID"})
        if (o.contains(QLatin1String(key))) r.hasOutbox = true;
    return r;
}

QByteArray encodeSyncCache(const SyncCacheState &s) {
    QJsonObject o;
    o.insert(QLatin1String("sinceSeq"), QJsonValue(s.sinceSeq));
    o.insert(QLatin1String("audibles"), arrayOf(s.audibles));
    QJsonArray deck;
    for (const Activity &a : s.byoaiMissionActivities)
        if (const auto j = encodeActivity(a)) deck.append(*j);
    o.insert(QLatin1String("byoaiMissionActivities"), deck);
    o.insert(QLatin1String("remoteDirectives"), arrayOf(s.remoteDirectives));
    o.insert(QLatin1String("byoaiLastSeq"), QJsonValue(s.byoaiLastSeq));
    o.insert(QLatin1String("byoaiAppliedNudgeIDs"), QJsonArray::fromStringList(s.byoaiAppliedNudgeIDs));
    if (s.lastSyncAt) o.insert(QLatin1String("lastSyncAt"), MicrowaveISO::encodeDate(*s.lastSyncAt));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray encodeSyncOutbox(const SyncCacheState &s) {
    QJsonObject o;
    o.insert(QLatin1String("outboxDirectives"), arrayOf(s.outboxDirectives));
    o.insert(QLatin1String("outboxAudibles"), arrayOf(s.outboxAudibles));
    if (s.activeDirectiveID) o.insert(QLatin1String("activeDirectiveID"), *s.activeDirectiveID);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// ---- The two files ------------------------------------------------------------------------

SyncCacheFiles::SyncCacheFiles(const QString &dir, const QDateTime &now, QObject *parent)
    : QObject(parent),
      cachePath_(QDir(dir).filePath(QStringLiteral("sync-cache.json"))),
      outboxPath_(QDir(dir).filePath(QStringLiteral("sync-outbox.json"))) {
    // The outbox goes first because readCache() takes an outbox out of the cache file only when
    // readOutbox() found no outbox file, and otherwise carries over what was loaded here.
    readOutbox(now);
    readCache(now);
}

void SyncCacheFiles::readOutbox(const QDateTime &now) {
    const BoundedRead::Result file = BoundedRead::whole(outboxPath_, outboxLimitBytes);
    switch (file.status) {
        // Only a missing file leaves `outboxFound_` false. One that exists but can't be used still
        // counts as found, so an older outbox in the cache doesn't take its place.
        case BoundedRead::Result::Status::missing:
            return;
        case BoundedRead::Result::Status::tooLarge:
            outboxFound_ = true;
            tooLarge(outboxPath_, QFileInfo(outboxPath_).size(), outboxLimitBytes, now);
            return;
        case BoundedRead::Result::Status::notRegular:
            outboxFound_ = true;
            return;
        case BoundedRead::Result::Status::failed:
            outboxFound_ = true;
            setAsideOutbox_ = true;
            return;
        case BoundedRead::Result::Status::ok:
            break;
    }
    outboxFound_ = true;
    const SyncCacheRead r = decodeSyncCache(file.bytes, now);
    loaded_ = outboxPart(r.state);
    setAsideOutbox_ = !r.parsed || r.lossy;
    if (!setAsideOutbox_) lastOutbox_ = loaded_;
}

void SyncCacheFiles::readCache(const QDateTime &now) {
    // A file of before may still hold the outbox: it is looked at up to the
    // old limit once, so the outbox comes out of it whatever became of the rest.
    migrateOutbox_ = !outboxFound_;
    BoundedRead::Result opened;
    qint64 size = 0;
    const int fd = BoundedRead::openRegular(cachePath_, opened, &size);
    if (fd < 0) {
        // With no file, an empty relay part counts as already written, so saving one creates no
        // cache file.
        if (opened.status == BoundedRead::Result::Status::missing)
            lastCache_ = SyncCacheState{};
        else if (opened.status == BoundedRead::Result::Status::failed)
            setAsideCache_ = true;
        return;
    }
    if (size > cacheLimitBytes) {
        // Judged by its size alone, never read whole; the outbox of a file of
        // before is taken from its own members, on a thread of its own.
        tooLarge(cachePath_, size, cacheLimitBytes, now);
        // The descriptor still reads the file after tooLarge() has renamed it, as it belongs to
        // the open file and not to the name. Without an outbox to look for, or past the larger
        // limit, the read ends here with the cache counted as loaded and empty.
        if (!migrateOutbox_ || size > SafeFiles::maxFileBytes) {
            ::close(fd);
            migrateOutbox_ = false;
            return;
        }
        cacheLoaded_ = false;
        runOffThread<SyncCacheRead>(
            this,
            [fd, now] {
                const QByteArray outbox = TopLevelMembers::pick(fd, kOutboxKeys, outboxLimitBytes);
                ::close(fd);
                return decodeSyncCache(outbox, now);
            },
            [this](const SyncCacheRead &read) {
                // Only the outbox members were picked, so the relay's part must not be taken as
                // read: `false` leaves it empty and `lastCache_` unset.
                const SyncCacheState taken = takeCache(read, false);
                cacheLoaded_ = true;
                emit cacheRead(taken);
            });
        return;
    }
    ::close(fd);
    BoundedRead::Result file = BoundedRead::whole(cachePath_, cacheLimitBytes);
    switch (file.status) {
        case BoundedRead::Result::Status::missing:
            lastCache_ = SyncCacheState{};
            return;
        case BoundedRead::Result::Status::tooLarge:  // it grew meanwhile
            tooLarge(cachePath_, QFileInfo(cachePath_).size(), cacheLimitBytes, now);
            return;
        case BoundedRead::Result::Status::notRegular:
            return;
        case BoundedRead::Result::Status::failed:
            setAsideCache_ = true;
            return;
        case BoundedRead::Result::Status::ok:
            break;
    }
    if (file.bytes.size() <= parseAtOnceBytes) {
        const SyncCacheState taken = takeCache(decodeSyncCache(file.bytes, now), true);
        // takeCache() fills the outbox fields only when it took them out of this file. Otherwise
        // the outbox from readOutbox() must be carried over, as the next lines replace `loaded_`
        // whole.
        const bool fromFile = taken.outboxDirectives.size() + taken.outboxAudibles.size() > 0 || taken.activeDirectiveID;
        const SyncCacheState outbox = fromFile ? outboxPart(taken) : outboxPart(loaded_);
        loaded_ = relayPart(taken);
        loaded_.outboxDirectives = outbox.outboxDirectives;
        loaded_.outboxAudibles = outbox.outboxAudibles;
        loaded_.activeDirectiveID = outbox.activeDirectiveID;
        return;
    }
    cacheLoaded_ = false;
    runOffThread<SyncCacheRead>(
        this, [bytes = std::move(file.bytes), now] { return decodeSyncCache(bytes, now); },
        [this](const SyncCacheRead &read) {
            const SyncCacheState taken = takeCache(read, true);
            cacheLoaded_ = true;
            emit cacheRead(taken);
        });
}

// Turns a decoded cache into what the caller may use and records what the file holds. `lastCache_`
// is set only after a read without loss, so a damaged cache is written anew at the next save.
SyncCacheState SyncCacheFiles::takeCache(const SyncCacheRead &read, bool wholeFile) {
    SyncCacheState taken;
    if (wholeFile) {
        taken = relayPart(read.state);
        setAsideCache_ = !read.parsed || read.lossy;
        if (!setAsideCache_) lastCache_ = taken;
    }
    if (migrateOutbox_ && read.hasOutbox) {
        // The outbox of a file of before moves into a file of its own, once
        // (unless an outbox was written since: then its owner merges the two).
        const SyncCacheState outbox = outboxPart(read.state);
        // A save made while the cache was being read has already set `outboxFound_`, and its newer
        // outbox must not be overwritten. If this write fails, `lastOutbox_` stays unset and the
        // next save tries again before it touches the cache.
        if (!outboxFound_ && SafeFiles::writeAtomic(outboxPath_, encodeSyncOutbox(outbox))) {
            outboxFound_ = true;
            lastOutbox_ = outbox;
        }
        taken.outboxDirectives = outbox.outboxDirectives;
        taken.outboxAudibles = outbox.outboxAudibles;
        taken.activeDirectiveID = outbox.activeDirectiveID;
    }
    migrateOutbox_ = false;
    return taken;
}

void SyncCacheFiles::tooLarge(const QString &path, qint64 size, qint64 limit, const QDateTime &now) {
    // Moved aside at once (it is to be replaced anyway), under a dated name when
    // an earlier one holds the first. Only a file that can't be moved is copied,
    // here or, when that fails too, at the first save.
    const QString aside = SafeFiles::freeBrokenName(path, now.toLocalTime());
    QString where;
    // Once either the rename or the copy has worked, the old contents have a place of their own
    // and no flag is set.
    if (QFile::rename(path, aside)) {
        where = aside;
    } else if (const auto copy = SafeFiles::setAside(path, now.toLocalTime())) {
        where = *copy;
    } else {
        (path == cachePath_ ? setAsideCache_ : setAsideOutbox_) = true;
        where = aside;
    }
    notice_ = QStringLiteral("%1 was %2 MB, over its %3 MB limit: it was set aside as %4.")
                  .arg(QFileInfo(path).fileName(), megabytes(size), megabytes(limit), QFileInfo(where).fileName());
    if (path == cachePath_) notice_ += QStringLiteral(" The relay sends the phone's breaks and missions again.");
    std::fprintf(stderr, "wrenfield: %s\n", qPrintable(notice_));
}

bool SyncCacheFiles::save(const SyncCacheState &state, const QDateTime &now) {
    const SyncCacheState outbox = outboxPart(state);
    if (!lastOutbox_ || *lastOutbox_ != outbox) {
        if (setAsideOutbox_) {
            if (!SafeFiles::setAside(outboxPath_, now.toLocalTime()) && QFileInfo(outboxPath_).isFile()) return false;
            setAsideOutbox_ = false;
        }
        // The cache is not written before the outbox it once held is safe in its own file.
        if (!SafeFiles::writeAtomic(outboxPath_, encodeSyncOutbox(outbox))) return false;
        lastOutbox_ = outbox;
        outboxFound_ = true;
    }
    // Still loading: the relay's part on disk isn't known yet, and writing now would replace it
    // with a state that lacks it.
    if (!cacheLoaded_) return true;
    const SyncCacheState relay = relayPart(state);
    if (lastCache_ && *lastCache_ == relay) return true;
    if (setAsideCache_) {
        if (!SafeFiles::setAside(cachePath_, now.toLocalTime()) && QFileInfo(cachePath_).isFile()) return false;
        setAsideCache_ = false;
    }
    // Raised for small saves too, so an older encoding still running finds its number out of date
    // and is not written over this one.
    const quint64 generation = ++generation_;
    const qsizetype entries =
        relay.remoteDirectives.size() + relay.audibles.size() + relay.byoaiMissionActivities.size();
    if (entries <= encodeAtOnceEntries) {
        // Drops an older state waiting to be encoded, or the destructor would write it over the
        // newer file.
        pendingCache_.reset();
        if (!SafeFiles::writeAtomic(cachePath_, encodeCacheWithinBudget(relay))) return false;
        lastCache_ = relay;
        return true;
    }
    // A large cache is encoded beside the program's thread and written when
    // that is done, unless a newer save came first.
    pendingCache_ = relay;
    // Set before the write is made, so saving the same state again doesn't start a second
    // encoding; the callback clears it if the write fails.
    lastCache_ = relay;
    runOffThread<QByteArray>(
        this, [relay] { return encodeCacheWithinBudget(relay); },
        [this, generation](const QByteArray &bytes) {
            // If saves 4 and 5 both went to a thread, result 4 arrives with `generation_` at 5 and
            // is dropped, leaving `pendingCache_` to the newer one.
            if (generation != generation_) return;
            pendingCache_.reset();
            if (!SafeFiles::writeAtomic(cachePath_, bytes)) lastCache_.reset();  // the next save tries again
            emit cacheWritten();
        });
    return true;
}

SyncCacheFiles::~SyncCacheFiles() {
    // A write still being prepared is made now, so what was saved is on disk.
    if (pendingCache_) SafeFiles::writeAtomic(cachePath_, encodeCacheWithinBudget(*pendingCache_));
}

QByteArray encodeCacheWithinBudget(const SyncCacheState &relay) {
    QByteArray bytes = encodeSyncCache(relay);
    // Within the budget, whatever the texts weigh: the oldest half of what is
    // left goes until it fits.
    SyncCacheState trimmed = relay;
    // The budget is 4194304 bytes. Each round halves the lists, so five breaks go 5, 2, 1, 0 and
    // the loop must end. It also stops with all three lists empty, as there is then nothing more
    // it could cut.
    while (bytes.size() > SyncCacheFiles::cacheWriteBudgetBytes &&
           !(trimmed.remoteDirectives.isEmpty() && trimmed.audibles.isEmpty() &&
             trimmed.byoaiMissionActivities.isEmpty())) {
        auto byStart = [](const SyncDirective &d) { return d.startedAt; };
        auto byCreation = [](const SyncAudible &a) { return a.createdAt; };
        keepNewest(trimmed.remoteDirectives, trimmed.remoteDirectives.size() / 2,
                   [](const SyncDirective &) { return false; }, byStart);
        keepNewest(trimmed.audibles, trimmed.audibles.size() / 2, [](const SyncAudible &) { return false; },
                   byCreation);
        // The deck shrinks only once no break or mission is left, starting in the same round that
        // removed the last of them.
        if (trimmed.remoteDirectives.isEmpty() && trimmed.audibles.isEmpty())
            trimmed.byoaiMissionActivities.resize(trimmed.byoaiMissionActivities.size() / 2);
        bytes = encodeSyncCache(trimmed);
    }
    return bytes;
}
