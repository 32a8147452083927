#pragma once

#include "sync/sync_cache.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// A cache file from before the outbox had a file of its own: every key in one object.
inline QByteArray combinedFile(const SyncCacheState &s) {
    QJsonObject o = QJsonDocument::fromJson(encodeSyncCache(s)).object();
    const QJsonObject outbox = QJsonDocument::fromJson(encodeSyncOutbox(s)).object();
    for (auto it = outbox.begin(); it != outbox.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
