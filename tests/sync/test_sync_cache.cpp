#include "sync/sync_cache.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()); }

SyncDirective directive(const QString &id) {
    SyncDirective d;
    d.id = id;
    d.startedAt = at(1000);
    d.endsAt = at(1600);
    return d;
}

SyncCacheState fullState() {
    SyncCacheState s;
    s.sinceSeq = 41;
    SyncAudible a;
    a.id = "m1";
    a.createdAt = at(10);
    s.audibles = {a};
    Activity act;
    act.id = "byoai-x";
    act.name = "Stretch";
    s.byoaiMissionActivities = {act};
    s.remoteDirectives = {directive("r1"), directive("wf-1-walk")};
    s.outboxDirectives = {directive("wf-1-walk")};
    a.dismissed = true;
    s.outboxAudibles = {a};
    s.activeDirectiveID = "wf-1-walk";
    s.byoaiLastSeq = 3;
    s.byoaiAppliedNudgeIDs = {"n1"};
    s.lastSyncAt = at(2000);
    return s;
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SyncCacheCoding, RoundTripsEveryField) {
    const SyncCacheState s = fullState();
    const SyncCacheRead r = decodeSyncCache(encodeSyncCache(s), at(0));
    EXPECT_TRUE(r.parsed);
    EXPECT_FALSE(r.lossy);
    EXPECT_EQ(r.state, s);
}

TEST(SyncCacheCoding, AMissingKeyKeepsTheOutboxABadElementDropsAlone) {
    QJsonObject o = QJsonDocument::fromJson(encodeSyncCache(fullState())).object();
    o.remove("byoaiAppliedNudgeIDs");  // a file from before that key
    o.remove("audibles");
    SyncCacheRead r = decodeSyncCache(QJsonDocument(o).toJson(), at(0));
    EXPECT_FALSE(r.lossy);
    EXPECT_EQ(r.state.outboxDirectives, fullState().outboxDirectives);
    EXPECT_TRUE(r.state.audibles.isEmpty());

    QJsonArray outbox = o.value("outboxDirectives").toArray();
    outbox.prepend(QJsonObject{{"id", "no dates"}});
    o.insert("outboxDirectives", outbox);
    o.insert("sinceSeq", "nine");
    r = decodeSyncCache(QJsonDocument(o).toJson(), at(0));
    EXPECT_TRUE(r.lossy);
    EXPECT_EQ(r.state.outboxDirectives, fullState().outboxDirectives);
    EXPECT_EQ(r.state.sinceSeq, 0);
    EXPECT_EQ(r.state.activeDirectiveID, "wf-1-walk");
}

TEST(SyncCacheFileTest, ADamagedFileIsSetAsideBeforeTheFirstSave) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool setAside;
    };
    QJsonObject lossy = QJsonDocument::fromJson(encodeSyncCache(fullState())).object();
    lossy.insert("audibles", QJsonArray{QJsonObject{{"headline", "no id"}}});
    for (const Case &c : {Case{"garbage", "{not json", true}, Case{"lossy", QJsonDocument(lossy).toJson(), true},
                          Case{"whole", encodeSyncCache(fullState()), false}}) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("sync-cache.json");
        write(path, c.bytes);
        SyncCacheFile file(dir.path(), at(0));
        EXPECT_EQ(file.loaded().outboxDirectives.isEmpty(), QByteArray(c.name) == "garbage") << c.name;
        EXPECT_TRUE(file.save(SyncCacheState{}, at(0)));
        const QString broken = QDir(dir.path()).filePath("sync-cache.broken.json");
        EXPECT_EQ(QFile::exists(broken), c.setAside) << c.name;
        if (c.setAside) {
            QFile kept(broken);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.bytes) << c.name;
        }
        EXPECT_EQ(SyncCacheFile(dir.path(), at(0)).loaded(), SyncCacheState{}) << c.name;
    }
}

}  // namespace
