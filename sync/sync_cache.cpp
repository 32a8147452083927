#include "sync/sync_cache.h"

#include "records/microwave_iso.h"
#include "engine/records_json.h"
#include "platform/core/strict_json.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace StrictJson;

namespace {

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

}  // namespace

SyncCacheRead decodeSyncCache(const QByteArray &bytes, const QDateTime &decodedAt) {
    SyncCacheRead r;
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return r;
    r.parsed = true;
    const QJsonObject o = doc.object();
    Reader in{o};
    SyncCacheState &s = r.state;
    in.field("sinceSeq", s.sinceSeq, readInt);
    in.list<SyncAudible>("audibles", s.audibles,
                         [&](const QJsonValue &e) { return SyncAudible::fromJson(e, decodedAt); });
    in.list<Activity>("byoaiMissionActivities", s.byoaiMissionActivities, decodeActivity);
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
    o.insert(QLatin1String("outboxDirectives"), arrayOf(s.outboxDirectives));
    o.insert(QLatin1String("outboxAudibles"), arrayOf(s.outboxAudibles));
    if (s.activeDirectiveID) o.insert(QLatin1String("activeDirectiveID"), *s.activeDirectiveID);
    o.insert(QLatin1String("byoaiLastSeq"), QJsonValue(s.byoaiLastSeq));
    o.insert(QLatin1String("byoaiAppliedNudgeIDs"), QJsonArray::fromStringList(s.byoaiAppliedNudgeIDs));
    if (s.lastSyncAt) o.insert(QLatin1String("lastSyncAt"), MicrowaveISO::encodeDate(*s.lastSyncAt));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

SyncCacheFile::SyncCacheFile(const QString &dir, const QDateTime &now)
    : path_(QDir(dir).filePath(QStringLiteral("sync-cache.json"))) {
    const BoundedRead::Result file = SafeFiles::read(path_);
    if (file.status == BoundedRead::Result::Status::missing) return;
    if (!file.ok()) {
        setAsideFirst_ = file.status != BoundedRead::Result::Status::notRegular;
        return;
    }
    const SyncCacheRead r = decodeSyncCache(file.bytes, now);
    loaded_ = r.state;
    setAsideFirst_ = !r.parsed || r.lossy;
}

bool SyncCacheFile::save(const SyncCacheState &state, const QDateTime &now) {
    if (setAsideFirst_) {
        SafeFiles::setAside(path_, now.toLocalTime());
        setAsideFirst_ = false;
    }
    return SafeFiles::writeAtomic(path_, encodeSyncCache(state));
}
