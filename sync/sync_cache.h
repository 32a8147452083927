#pragma once

#include "engine/records.h"
#include "sync/wire_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Everything the relay client remembers between runs. This computer's own
// part (the outbox and the running break's id) is kept in "sync-outbox.json";
// what the relay sent, in "sync-cache.json".
struct SyncCacheState {
    qint64 sinceSeq = 0;
    QList<SyncAudible> audibles;
    QList<Activity> byoaiMissionActivities;  // in the catalog's coding
    QList<SyncDirective> remoteDirectives;
    QList<SyncDirective> outboxDirectives;
    QList<SyncAudible> outboxAudibles;
    std::optional<QString> activeDirectiveID;
    qint64 byoaiLastSeq = 0;
    QStringList byoaiAppliedNudgeIDs;
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const SyncCacheState &) const = default;
};

// What the day and the horizon need of what the relay sent, and no more: a
// hostile or runaway relay can't grow the client's memory or its files.
namespace SyncCacheLimits {
// Breaks and missions older than the history's days are of no use.
inline constexpr qint64 horizonDays = 45;
// The newest this many other devices' breaks, and phone missions, are kept.
inline constexpr qsizetype keptDirectives = 1000;
inline constexpr qsizetype keptAudibles = 500;
// One reply adds at most this many breaks and missions the client didn't know.
inline constexpr qsizetype newDirectivesPerReply = 500;
inline constexpr qsizetype newAudiblesPerReply = 250;
// The AI link's deck: missions beyond these are dropped.
inline constexpr qsizetype deckMissions = 100;
}  // namespace SyncCacheLimits

// Drops what the limits above leave out: the relay's breaks and the phone's
// missions older than the horizon (this computer's unacknowledged and running
// ones stay whatever their age), then all but the newest that are kept. The
// order of what stays is kept.
void pruneSyncCache(SyncCacheState &state, const QDateTime &now);

// Reading the files leniently, so an older or partly damaged file never costs
// the outbox: a missing key takes its empty value, a value of the wrong type
// is dropped, and so is each list element that doesn't decode.
struct SyncCacheRead {
    SyncCacheState state;
    bool parsed = false;     // the bytes were a JSON object
    bool lossy = false;      // something in them was dropped
    bool hasOutbox = false;  // the object carried outbox keys (a cache file from before the outbox file)
};

// Either file's bytes (a cache file, an outbox file, or a cache file from
// before the outbox had a file of its own); each key goes to its field.
SyncCacheRead decodeSyncCache(const QByteArray &bytes, const QDateTime &decodedAt);
// The relay's part (no outbox keys), and this computer's part.
QByteArray encodeSyncCache(const SyncCacheState &state);
QByteArray encodeSyncOutbox(const SyncCacheState &state);
// The relay's part within the write budget below: the oldest breaks and
// missions go first when the texts weigh more than it allows.
QByteArray encodeCacheWithinBudget(const SyncCacheState &state);

// The relay client's two files in a folder. The outbox is small and read at
// once, first, so nothing the cache can do costs an unsent break. The cache
// is read within a limit fitted to what pruning lets it hold, at once when
// small, else on a thread of its own (cacheRead() follows). A file that
// doesn't parse, lost anything on loading, or is over its limit is set aside
// ("<name>.broken.json") before the first save replaces it; one over its limit
// is known by its size, never read whole, and is said on stderr and in
// notice(). An outbox still inside a cache file of before is taken out of it
// once, into the outbox file (from an oversized one, its members alone are read).
class SyncCacheFiles : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 outboxLimitBytes = qint64(4) << 20;
    static constexpr qint64 cacheLimitBytes = qint64(8) << 20;
    // A cache is written within half its read limit (the oldest breaks and
    // missions go first), so what was written always loads again.
    static constexpr qint64 cacheWriteBudgetBytes = cacheLimitBytes / 2;
    static constexpr qint64 parseAtOnceBytes = qint64(256) << 10;
    // A cache of more breaks, missions and deck missions than this is encoded
    // beside the program's thread.
    static constexpr qsizetype encodeAtOnceEntries = 256;

    SyncCacheFiles(const QString &dir, const QDateTime &now, QObject *parent = nullptr);
    ~SyncCacheFiles() override;

    // Read at construction: the outbox, with the relay's part when read at once.
    const SyncCacheState &loaded() const { return loaded_; }
    bool cacheLoaded() const { return cacheLoaded_; }
    // What was set aside for being too large, in a sentence; empty when nothing was.
    QString notice() const { return notice_; }

    // Writes each file whose part changed since it was last written or read;
    // the cache only once it has loaded. The outbox is written at once; a large
    // cache when it has been encoded on a thread of its own (cacheWritten()
    // follows; a newer save replaces one still being encoded; one still being
    // encoded when this object goes is written then). False when a write failed.
    bool save(const SyncCacheState &state, const QDateTime &now);
    bool cacheWriting() const { return pendingCache_.has_value(); }

    QString cachePath() const { return cachePath_; }
    QString outboxPath() const { return outboxPath_; }

signals:
    // A cache read on its thread: the relay's part, and the outbox fields of a
    // cache file of before (already written to the outbox file).
    void cacheRead(const SyncCacheState &cache);
    void cacheWritten();

private:
    void readOutbox(const QDateTime &now);
    void readCache(const QDateTime &now);
    // The relay's part as read (when the whole file was read), with the
    // outbox of a file of before (taken out once).
    SyncCacheState takeCache(const SyncCacheRead &read, bool wholeFile);
    void tooLarge(const QString &path, qint64 size, qint64 limit, const QDateTime &now);

    QString cachePath_;
    QString outboxPath_;
    SyncCacheState loaded_;
    bool cacheLoaded_ = true;
    bool outboxFound_ = false;
    bool migrateOutbox_ = false;
    bool setAsideCache_ = false;
    bool setAsideOutbox_ = false;
    std::optional<SyncCacheState> lastCache_;   // the relay's part as the file holds it
    std::optional<SyncCacheState> lastOutbox_;  // this computer's part as the file holds it
    std::optional<SyncCacheState> pendingCache_;  // being encoded for the file
    quint64 generation_ = 0;
    QString notice_;
};
