#pragma once

#include "engine/records.h"
#include "sync/wire_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Everything the relay client remembers between runs: "sync-cache.json".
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

// Reading the cache file leniently, so an older or partly damaged file never
// costs the outbox: a missing key takes its empty value, a value of the wrong
// type is dropped, and so is each list element that doesn't decode.
struct SyncCacheRead {
    SyncCacheState state;
    bool parsed = false;  // the bytes were a JSON object
    bool lossy = false;   // something in them was dropped
};

SyncCacheRead decodeSyncCache(const QByteArray &bytes, const QDateTime &decodedAt);
QByteArray encodeSyncCache(const SyncCacheState &state);

// The cache file in a folder: loads at construction and saves on request. A
// file that doesn't parse, or lost anything on loading, is set aside as
// "sync-cache.broken.json" before the first save replaces it.
class SyncCacheFile {
public:
    SyncCacheFile(const QString &dir, const QDateTime &now);

    const SyncCacheState &loaded() const { return loaded_; }
    bool save(const SyncCacheState &state, const QDateTime &now);
    QString path() const { return path_; }

private:
    QString path_;
    SyncCacheState loaded_;
    bool setAsideFirst_ = false;
};
