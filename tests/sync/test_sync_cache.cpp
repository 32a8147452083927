/*
 * Checks a sync state that lives in two JSON files: the relay's part in the cache file, and this
 * computer's unsent changes with the running break in the outbox file. The first tests encode,
 * decode and prune in memory; the later ones put files in a temporary folder, build SyncCacheFiles
 * on it and judge the loaded state, the notice and the files left behind. Small caches are ready
 * when the constructor returns, while large ones are read and encoded on other threads and
 * reported by signals. Tests that wait for those signals first call ensureApp and then run events
 * in waitFor. Time is passed in as fixed values.
 */
#include "sync/sync_cache.h"
#include "combined_cache_file.h"
#include "open_descriptors.h"
#include "platform/core/off_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Whole seconds in UTC, so a time compares equal after a trip through the file and no result hangs
// on the machine's clock.
QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()); }

// Makes the one application object a process may have, the first time a test needs events.
// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
// static. The object is not deleted here and serves the later tests too.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_sync_cache";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Equal arguments give equal directives, so a test can build its expected value afresh instead of
// keeping the first one. The break lasts 600 s, a length the pruning cases count on.
SyncDirective directive(const QString &id, qint64 start = 1000) {
    SyncDirective d;
    d.id = id;
    d.startedAt = at(start);
    d.endsAt = at(start + 600);
    return d;
}

// The expiry stays unset: such a mission counts as live when pruning, and a test that wants an
// expired one sets expiresAt itself.
SyncAudible audible(const QString &id, qint64 created) {
    SyncAudible a;
    a.id = id;
    a.createdAt = at(created);
    return a;
}

// Fills both the relay's part and the outbox, so an equality check against it notices a field lost
// on either side. Several tests rely on its values, above all sequence number 41 and the running
// break wf-1-walk, which is among the remote directives as well as in the outbox.
SyncCacheState fullState() {
    SyncCacheState s;
    s.sinceSeq = 41;
    SyncAudible a = audible("m1", 10);
    s.audibles = {a};
    Activity act;
    act.id = "byoai-x";
    act.name = "Stretch";
    s.byoaiMissionActivities = {act};
    s.remoteDirectives = {directive("r1"), directive("wf-1-walk")};
    s.outboxDirectives = {directive("wf-1-walk")};
    // The list of missions took its copy of m1 above, so this marks just the outbox's copy as
    // dismissed. The two lists then hold different values under one id, and mixing them up would
    // show.
    a.dismissed = true;
    s.outboxAudibles = {a};
    s.activeDirectiveID = "wf-1-walk";
    s.byoaiLastSeq = 3;
    s.byoaiAppliedNudgeIDs = {"n1"};
    s.lastSyncAt = at(2000);
    return s;
}

// A failed ASSERT leaves this helper, not the test that called it, which then goes on with no
// file. Opening for writing empties an existing file, and the bytes are flushed when f goes out of
// scope.
void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An empty result stands for an empty file as well as for one that can't be opened, so callers
// compare it with content that isn't empty.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A relay's part padded with phone missions to at least `bytes`.
SyncCacheState paddedTo(qint64 bytes) {
    SyncCacheState s;
    s.sinceSeq = 7;
    const QString detail(3000, QLatin1Char('d'));
    // Each round adds 200 missions of 3000 characters, over 600 KB, and the size is measured just
    // once a round. The result can therefore pass `bytes` by up to a round; a test that needs an
    // exact size pads the encoded bytes instead.
    for (int i = 0; encodeSyncCache(s).size() < bytes; ++i) {
        // Chunks of missions per round keep the encoding count low.
        for (int j = 0; j < 200; ++j) {
            // The creation time grows with the round, so the last mission in the list is among the
            // newest. Tests that trim a large cache look for audibles.last() for that reason.
            SyncAudible a = audible(QStringLiteral("m%1-%2").arg(i).arg(j), 100 + i);
            a.detail = detail;
            s.audibles << a;
        }
    }
    return s;
}

// Runs the event loop until done() holds, since results from other threads reach their signal
// handlers here. The condition is asked before any event is handled, so one that already holds
// returns at once. False means that 20 s went by, and the caller has to check it.
template <typename F>
bool waitFor(F done) {
    const QDeadlineTimer guard(20000);  // only against a hang
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Both files as the relay client gets them: the cache waited for when it is read on its thread.
SyncCacheState loadAll(const QString &dir, QString *notice = nullptr) {
    SyncCacheFiles files(dir, at(0));
    SyncCacheState s = files.loaded();
    // A small cache is complete after the constructor and needs no event loop, so tests with small
    // files can call this without an application object. For a large one the handler is connected
    // after construction, which works because the signal arrives while waitFor runs events.
    if (!files.cacheLoaded()) {
        std::optional<SyncCacheState> cache;
        QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
        EXPECT_TRUE(waitFor([&] { return cache.has_value(); }));
        // Until the cache is read, loaded() can give just the outbox from its own file. It is kept
        // here because the state brought by the signal replaces s as a whole.
        const SyncCacheState outbox = s;
        s = cache.value_or(SyncCacheState{});
        // A cache file with no outbox in it leaves these three empty, and the ones read from the
        // outbox file are put back. If even one is filled, the cache was a combined file and its
        // outbox is taken as delivered.
        if (s.outboxDirectives.isEmpty() && s.outboxAudibles.isEmpty() && !s.activeDirectiveID) {
            s.outboxDirectives = outbox.outboxDirectives;
            s.outboxAudibles = outbox.outboxAudibles;
            s.activeDirectiveID = outbox.activeDirectiveID;
        }
    }
    if (notice) *notice = files.notice();
    return s;
}

// Decodes each file alone, checks that neither claims the other's members, and joins the two by
// hand. The joined state must equal the one encoded, so a field that neither encoder writes would
// fail here. A combined file must give the same state in one go.
TEST(SyncCacheCoding, EachPartRoundTripsAndAFileOfBeforeReadsWhole) {
    const SyncCacheState s = fullState();
    const SyncCacheRead relay = decodeSyncCache(encodeSyncCache(s), at(0));
    EXPECT_TRUE(relay.parsed);
    EXPECT_FALSE(relay.lossy);
    EXPECT_FALSE(relay.hasOutbox);
    EXPECT_TRUE(relay.state.outboxDirectives.isEmpty()) << "the cache file holds no outbox";
    const SyncCacheRead outbox = decodeSyncCache(encodeSyncOutbox(s), at(0));
    EXPECT_TRUE(outbox.hasOutbox);
    SyncCacheState joined = relay.state;
    joined.outboxDirectives = outbox.state.outboxDirectives;
    joined.outboxAudibles = outbox.state.outboxAudibles;
    joined.activeDirectiveID = outbox.state.activeDirectiveID;
    EXPECT_EQ(joined, s);
    EXPECT_EQ(decodeSyncCache(combinedFile(s), at(0)).state, s);
}

TEST(SyncCacheCoding, AMissingKeyKeepsTheOutboxABadElementDropsAlone) {
    QJsonObject o = QJsonDocument::fromJson(combinedFile(fullState())).object();
    o.remove("byoaiAppliedNudgeIDs");  // a file from before that key
    o.remove("audibles");
    // Two members are gone, yet nothing counts as lost: a missing key reads as an empty list, and
    // the outbox beside it comes through whole.
    SyncCacheRead r = decodeSyncCache(QJsonDocument(o).toJson(), at(0));
    EXPECT_FALSE(r.lossy);
    EXPECT_EQ(r.state.outboxDirectives, fullState().outboxDirectives);
    EXPECT_TRUE(r.state.audibles.isEmpty());

    QJsonArray outbox = o.value("outboxDirectives").toArray();
    // The bad element goes first, so a reader that stopped at it would lose the good directive
    // behind it. With "nine" as the sequence number as well, that one member falls back to 0 while
    // the outbox and the running break are still read.
    outbox.prepend(QJsonObject{{"id", "no dates"}});
    o.insert("outboxDirectives", outbox);
    o.insert("sinceSeq", "nine");
    r = decodeSyncCache(QJsonDocument(o).toJson(), at(0));
    EXPECT_TRUE(r.lossy);
    EXPECT_EQ(r.state.outboxDirectives, fullState().outboxDirectives);
    EXPECT_EQ(r.state.sinceSeq, 0);
    EXPECT_EQ(r.state.activeDirectiveID, "wf-1-walk");
}

// Each case changes one member of a whole combined file, so the loss flag can come from that
// member alone. Missing and null mean "not set"; a value of another type means that something
// stored could not be read. In either case the file counts as parsed and the outbox survives.
TEST(SyncCacheCoding, AMemberOfTheWrongTypeIsALossAMissingOrNullOneIsNot) {
    struct Case {
        const char *name;
        const char *key;
        QJsonValue value;  // undefined: the member is left out
        bool lossy;
    };
    const QList<Case> cases{
        {"no sequence number", "sinceSeq", QJsonValue(QJsonValue::Undefined), false},
        {"no running break", "activeDirectiveID", QJsonValue(QJsonValue::Undefined), false},
        {"a null running break", "activeDirectiveID", QJsonValue(QJsonValue::Null), false},
        {"no last sync", "lastSyncAt", QJsonValue(QJsonValue::Undefined), false},
        {"a sequence number in words", "sinceSeq", "nine", true},
        {"a running break by number", "activeDirectiveID", 5, true},
        {"missions that are no list", "audibles", "none", true},
        {"a nudge id that is no text", "byoaiAppliedNudgeIDs", QJsonArray{1}, true},
        {"a last sync that is no date", "lastSyncAt", "yesterday", true},
    };
    const QJsonObject whole = QJsonDocument::fromJson(combinedFile(fullState())).object();
    for (const Case &c : cases) {
        QJsonObject o = whole;
        if (c.value.isUndefined())
            o.remove(c.key);
        else
            o.insert(c.key, c.value);
        const SyncCacheRead r = decodeSyncCache(QJsonDocument(o).toJson(), at(0));
        EXPECT_TRUE(r.parsed) << c.name;
        EXPECT_EQ(r.lossy, c.lossy) << c.name;
        EXPECT_EQ(r.state.outboxDirectives, fullState().outboxDirectives) << c.name;
    }
    // Each file on its own carries only its own members: neither is a loss.
    EXPECT_FALSE(decodeSyncCache(encodeSyncOutbox(fullState()), at(0)).lossy);
    EXPECT_FALSE(decodeSyncCache(encodeSyncCache(fullState()), at(0)).lossy);
}

// Feeds the decoder texts far over its limits and expects them shortened: 900,000 characters of
// headline to at most 300, and 50,000 of `how` to at most 4096. Ids follow another rule, since a
// shortened id could no longer be matched: 256 characters are kept, while 257 drop the whole
// mission, so two of the three remain.
TEST(SyncCacheCoding, TextsStoredBeforeTheDoorCutThemAreCutOnLoading) {
    SyncCacheState s;
    SyncDirective d = directive("r1");
    d.headline = QString(900000, QLatin1Char('h'));
    s.remoteDirectives = {d};
    Activity mission;
    mission.id = "byoai-long";
    mission.name = QString(50000, QLatin1Char('n'));
    mission.how = QString(50000, QLatin1Char('w'));
    // Each of these symbols takes two UTF-16 units, so a cut by plain length could split one in
    // half. The runner must come back whole, without the forty walkers behind it.
    mission.emoji = u"\U0001F3C3"_qs + u"\U0001F6B6"_qs.repeated(40);
    mission.category = QString(1000, QLatin1Char('c'));
    // An id is refused, never cut: one of its longest is kept, one longer goes.
    Activity longestId, tooLongId;
    longestId.id = QString(256, QLatin1Char('i'));
    tooLongId.id = QString(257, QLatin1Char('i'));
    s.byoaiMissionActivities = {mission, longestId, tooLongId};
    const SyncCacheRead read = decodeSyncCache(encodeSyncCache(s), at(0));
    const SyncCacheState &loaded = read.state;
    EXPECT_LE(loaded.remoteDirectives.value(0).headline.size(), 300);
    ASSERT_EQ(loaded.byoaiMissionActivities.size(), 2);
    const Activity &cut = loaded.byoaiMissionActivities[0];
    EXPECT_LE(cut.name.size(), 300);
    EXPECT_LE(cut.how.size(), 4096);
    EXPECT_EQ(cut.emoji, u"\U0001F3C3"_qs) << "the first symbol alone";
    EXPECT_LE(cut.category.size(), 300);
    EXPECT_EQ(loaded.byoaiMissionActivities[1].id, longestId.id);
    EXPECT_TRUE(read.lossy) << "the refused one is a loss";
}

TEST(SyncCachePruning, KeepsTheHorizonAndTheNewestButAlwaysThisComputersOwn) {
    const QDateTime now = at(100 * 86400);
    // 45 days before day 100 is day 55. The cases below are seconds on either side of that moment.
    const qint64 horizon = now.addDays(-45).toSecsSinceEpoch();
    struct Case {
        const char *name;
        qint64 start;  // the break's start; it ends 600 s later
        bool own;
        bool kept;
    };
    // A break is judged by its end, not its start. One that starts 700 s before the horizon ends
    // 100 s before it and goes; one that starts 600 s before ends exactly on it and stays. The old
    // break is kept just because the outbox holds it too.
    const QList<Case> cases{
        {"ended before the horizon", horizon - 700, false, false},
        {"ends exactly at the horizon", horizon - 600, false, true},
        {"started before, ends after", horizon - 300, false, true},
        {"old but in the outbox", horizon - 90000, true, true},
        {"today", now.toSecsSinceEpoch() - 60, false, true},
    };
    for (const Case &c : cases) {
        SyncCacheState s;
        s.remoteDirectives = {directive("d", c.start)};
        // The same directive in the outbox is what marks a break as this computer's own.
        if (c.own) s.outboxDirectives = s.remoteDirectives;
        pruneSyncCache(s, now);
        EXPECT_EQ(s.remoteDirectives.size(), c.kept ? 1 : 0) << c.name;
    }

    // The newest of the others, in their order; the running break whatever its age.
    const qsizetype kept = SyncCacheLimits::keptDirectives;
    // The running break is kept on top of the limit and takes no place from the others. With
    // `kept` others nothing goes; with one more, d0 goes. Both rounds therefore end with kept + 1
    // directives.
    for (const qsizetype count : {kept, kept + 1}) {
        SyncCacheState s;
        // Starts rise by a second with i, so d0 is the oldest, and all lie close to now so that
        // the horizon plays no part in this check.
        for (qsizetype i = 0; i < count; ++i)
            s.remoteDirectives << directive(QStringLiteral("d%1").arg(i), now.toSecsSinceEpoch() - 1000 + i);
        s.remoteDirectives.prepend(directive("running", horizon - 90000));
        s.activeDirectiveID = "running";
        pruneSyncCache(s, now);
        ASSERT_EQ(s.remoteDirectives.size(), kept + 1) << count;
        EXPECT_EQ(s.remoteDirectives.first().id, "running");
        EXPECT_EQ(s.remoteDirectives[1].id, count == kept ? "d0" : "d1") << "the oldest other goes first";
        EXPECT_EQ(s.remoteDirectives.last().id, QStringLiteral("d%1").arg(count - 1));
    }

    // Missions: the expired ones older than the horizon go (one made exactly at it stays); live ones
    // stay; the newest are kept.
    SyncCacheState s;
    // Two conditions must meet before a mission goes for its age: it has expired, and it was made
    // before the horizon. This one was made a second too early; the next was made exactly at the
    // horizon and stays, and the live one stays although it is a day older than both.
    SyncAudible expired = audible("expired", horizon - 1);
    expired.expiresAt = at(horizon);
    SyncAudible madeAtHorizon = audible("made at the horizon", horizon);
    madeAtHorizon.expiresAt = at(horizon);
    SyncAudible live = audible("live", horizon - 86400);
    s.audibles = {expired, madeAtHorizon, live};
    pruneSyncCache(s, now);
    ASSERT_EQ(s.audibles.size(), 2);
    EXPECT_EQ(s.audibles.first().id, "made at the horizon");
    // Two missions are left from above, so the list now holds two more than the limit. The count
    // spares no live mission: both old ones go, and the first of the new ones leads the list.
    for (qsizetype i = 0; i < SyncCacheLimits::keptAudibles; ++i)
        s.audibles << audible(QStringLiteral("m%1").arg(i), now.toSecsSinceEpoch() - 5000 + i);
    pruneSyncCache(s, now);
    EXPECT_EQ(s.audibles.size(), SyncCacheLimits::keptAudibles);
    EXPECT_EQ(s.audibles.first().id, "m0") << "the two older ones: past the newest kept";

    // The deck: its first missions, up to its limit.
    for (const qsizetype count : {SyncCacheLimits::deckMissions, SyncCacheLimits::deckMissions + 1}) {
        SyncCacheState deck;
        for (qsizetype i = 0; i < count; ++i) {
            Activity a;
            a.id = QStringLiteral("byoai-%1").arg(i);
            deck.byoaiMissionActivities << a;
        }
        pruneSyncCache(deck, now);
        ASSERT_EQ(deck.byoaiMissionActivities.size(), SyncCacheLimits::deckMissions) << count;
        EXPECT_EQ(deck.byoaiMissionActivities.last().id,
                  QStringLiteral("byoai-%1").arg(SyncCacheLimits::deckMissions - 1));
    }
}

// Loading a damaged file must not cost the user its bytes: before a save replaces it, the file is
// kept under a .broken name. Each case damages one file and leaves the other absent.
TEST(SyncCacheFilesTest, ADamagedFileIsSetAsideBeforeTheFirstSave) {
    struct Case {
        const char *name;
        const char *file;
        QByteArray bytes;
        bool setAside;
    };
    QJsonObject lossy = QJsonDocument::fromJson(encodeSyncCache(fullState())).object();
    // Valid JSON with one element that can't be read. The rest still loads, so sequence number 41
    // is expected below, where plain garbage gives 0.
    lossy.insert("audibles", QJsonArray{QJsonObject{{"headline", "no id"}}});
    QJsonObject lossyOutbox = QJsonDocument::fromJson(encodeSyncOutbox(fullState())).object();
    lossyOutbox.insert("outboxDirectives", QJsonArray{QJsonObject{{"id", "no dates"}}});
    for (const Case &c : {Case{"garbage", "sync-cache", "{not json", true},
                          Case{"lossy", "sync-cache", QJsonDocument(lossy).toJson(), true},
                          Case{"whole", "sync-cache", encodeSyncCache(fullState()), false},
                          Case{"garbage outbox", "sync-outbox", "[1,", true},
                          Case{"lossy outbox", "sync-outbox", QJsonDocument(lossyOutbox).toJson(), true}}) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QString(c.file) + ".json");
        write(path, c.bytes);
        SyncCacheFiles files(dir.path(), at(0));
        if (QByteArray(c.file) == "sync-cache")
            EXPECT_EQ(files.loaded().sinceSeq, QByteArray(c.name) == "garbage" ? 0 : 41) << c.name;
        // Differs from what was loaded in both the relay's part and the outbox. An unchanged part
        // would not be written, and the damaged file would then never be in the way.
        SyncCacheState changed;
        changed.sinceSeq = 99;
        changed.activeDirectiveID = "wf-2-walk";
        EXPECT_TRUE(files.save(changed, at(0)));
        const QString broken = QDir(dir.path()).filePath(QString(c.file) + ".broken.json");
        EXPECT_EQ(QFile::exists(broken), c.setAside) << c.name;
        if (c.setAside) EXPECT_EQ(contents(broken), c.bytes) << c.name;
        // Set aside once: the next save replaces what the first one wrote.
        changed.sinceSeq += 1;
        changed.activeDirectiveID = "wf-3-walk";
        EXPECT_TRUE(files.save(changed, at(0)));
        EXPECT_EQ(QDir(dir.path()).entryList({"*broken*"}, QDir::Files).size(), c.setAside ? 1 : 0) << c.name;
        EXPECT_EQ(SyncCacheFiles(dir.path(), at(0)).loaded(), changed) << c.name;
    }
}

TEST(SyncCacheFilesTest, AnOutboxInACacheFileOfBeforeMovesToItsOwnFileOnce) {
    ensureApp();
    for (const bool large : {false, true}) {
        QTemporaryDir dir;
        // One byte over parseAtOnceBytes is enough to send the reading to a thread; the small
        // round has the outbox ready in loaded() instead. The padded state has no outbox of its
        // own, so the next two lines give it one.
        SyncCacheState before = large ? paddedTo(SyncCacheFiles::parseAtOnceBytes + 1) : fullState();
        before.outboxDirectives = fullState().outboxDirectives;
        before.activeDirectiveID = fullState().activeDirectiveID;
        write(QDir(dir.path()).filePath("sync-cache.json"), combinedFile(before));
        SyncCacheFiles files(dir.path(), at(0));
        std::optional<SyncCacheState> cache;
        QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
        SyncCacheState got = files.loaded();
        if (large) {
            EXPECT_FALSE(files.cacheLoaded()) << "a large cache is read on a thread of its own";
            ASSERT_TRUE(waitFor([&] { return cache.has_value(); }));
            got = *cache;
            EXPECT_TRUE(files.cacheLoaded());
        }
        EXPECT_EQ(got.outboxDirectives, before.outboxDirectives) << large;
        EXPECT_EQ(got.activeDirectiveID, before.activeDirectiveID) << large;
        EXPECT_EQ(got.sinceSeq, before.sinceSeq) << large;
        // No save has been made yet: reading the combined file is by itself enough to have the
        // outbox written to its own file.
        const SyncCacheRead outboxFile = decodeSyncCache(contents(files.outboxPath()), at(0));
        EXPECT_EQ(outboxFile.state.outboxDirectives, before.outboxDirectives) << "written at once";

        // The cache is written without it; the next start reads the outbox from its own
        // file. That file holds it as moved, so it is not written again.
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        {
            QFile f(files.outboxPath());
            // Opened for reading and writing because setFileTime needs an open file, while opening
            // for writing alone would empty it. The block closes the file before the save.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        SyncCacheState now = got;
        // Changes just the relay's part. That makes the save write the cache, now without an
        // outbox, and gives it no reason to touch the outbox file.
        now.sinceSeq += 1;
        ASSERT_TRUE(files.save(now, at(0)));
        EXPECT_EQ(QFileInfo(files.outboxPath()).lastModified().toUTC(), old) << large;
        EXPECT_FALSE(decodeSyncCache(contents(files.cachePath()), at(0)).hasOutbox) << large;
        EXPECT_EQ(loadAll(dir.path()).outboxDirectives, before.outboxDirectives) << large;
    }
}

// A save made while a large cache of before is still being read: its outbox
// is newer than the one the old file holds, and the relay's part it carries
// (empty: nothing was read yet) is no reason to write the cache.
TEST(SyncCacheFilesTest, ASaveBeforeALargeCacheOfBeforeIsReadKeepsItsOutboxAndTheCache) {
    ensureApp();
    QTemporaryDir dir;
    SyncCacheState before = paddedTo(SyncCacheFiles::parseAtOnceBytes + 1);
    before.outboxDirectives = fullState().outboxDirectives;
    before.activeDirectiveID = fullState().activeDirectiveID;
    write(QDir(dir.path()).filePath("sync-cache.json"), combinedFile(before));
    SyncCacheState newer;
    // Another id and start than in the old file, so the two outboxes can't be mistaken for each
    // other after the restart.
    newer.outboxDirectives = {directive("wf-2-walk", 5000)};
    newer.activeDirectiveID = "wf-2-walk";
    {
        SyncCacheFiles files(dir.path(), at(0));
        // The test depends on the reading still being under way when save is called. If the cache
        // were small enough to load at once, the case would not be tested at all.
        ASSERT_FALSE(files.cacheLoaded());
        std::optional<SyncCacheState> cache;
        QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
        ASSERT_TRUE(files.save(newer, at(0)));
        // Waits until the old file has been read and its result handed over, the moment at which
        // its older outbox could replace the saved one. The block then ends the owner, and what
        // follows judges the disk alone.
        ASSERT_TRUE(waitFor([&] { return cache.has_value(); }));
    }
    const SyncCacheState again = loadAll(dir.path());
    EXPECT_EQ(again.outboxDirectives, newer.outboxDirectives) << "the old outbox came back";
    EXPECT_EQ(again.activeDirectiveID, newer.activeDirectiveID);
    EXPECT_EQ(again.sinceSeq, before.sinceSeq) << "the cache was written before it was read";
    EXPECT_EQ(again.audibles.size(), before.audibles.size());
}

// A cache of before over its limit is known by its size and never decoded
// whole: its outbox comes from its own members alone, so one cut off further
// on (a write of an old version that never ended) still gives it.
TEST(SyncCacheFilesTest, AnOversizedCacheOfBeforeGivesItsOutboxFromItsMembersAlone) {
    ensureApp();
    QTemporaryDir dir;
    QByteArray file = encodeSyncOutbox(fullState());
    file.chop(1);  // the closing brace: the relay's part follows, cut off
    file += R"(,"sinceSeq":7,"audibles":[)";
    const QByteArray mission = R"({"id":"m","headline":"Walk","detail":")" + QByteArray(3000, 'd') + R"("},)";
    while (file.size() <= SyncCacheFiles::cacheLimitBytes) file += mission;
    write(QDir(dir.path()).filePath("sync-cache.json"), file);

    // Lets threads from earlier work finish first, so that none opens or closes a file between the
    // two counts.
    OffThreads::running().waitAll();
    const int descriptors = descriptorsOpenUnder(dir.path());
    SyncCacheFiles files(dir.path(), at(0));
    // The size alone is enough to set the file aside, so the notice is there before its outbox has
    // been read out.
    EXPECT_TRUE(files.notice().contains("sync-cache.broken.json")) << files.notice().toStdString();
    std::optional<SyncCacheState> cache;
    QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
    if (!files.cacheLoaded()) ASSERT_TRUE(waitFor([&] { return cache.has_value(); }));
    OffThreads::running().waitAll();
    EXPECT_EQ(descriptorsOpenUnder(dir.path()), descriptors) << "the file its members were read from is closed";
    // The state comes from the signal if the members were read on a thread, and from loaded() if
    // they were ready at once. The checks hold either way.
    const SyncCacheState got = cache.value_or(files.loaded());
    EXPECT_EQ(got.outboxDirectives, fullState().outboxDirectives);
    EXPECT_EQ(got.outboxAudibles, fullState().outboxAudibles);
    EXPECT_EQ(got.activeDirectiveID, fullState().activeDirectiveID);
    EXPECT_EQ(got.sinceSeq, 0) << "the relay sends again what the cache held";
    EXPECT_EQ(decodeSyncCache(contents(files.outboxPath()), at(0)).state.outboxDirectives,
              fullState().outboxDirectives);
    // Set aside byte for byte, although its outbox was taken from it.
    EXPECT_EQ(contents(QDir(dir.path()).filePath("sync-cache.broken.json")), file);

    // Once its outbox is taken, the relay's part is saved again and found after a restart.
    SyncCacheState next = got;
    next.sinceSeq = 9;
    ASSERT_TRUE(files.save(next, at(0)));
    // The save may leave its encoding to a thread; the restart below should find the finished
    // file.
    OffThreads::running().waitAll();
    EXPECT_EQ(loadAll(dir.path()).sinceSeq, 9);
}

TEST(SyncCacheFilesTest, ACacheOverItsLimitIsSetAsideAndSaidAndTheOutboxStaysWhole) {
    ensureApp();
    QTemporaryDir dir;
    SyncCacheFiles first(dir.path(), at(0));
    SyncCacheState s = fullState();
    ASSERT_TRUE(first.save(s, at(0)));
    // The cache grows past its limit behind the program's back (as an old,
    // unpruned one could); its outbox is in a file of its own.
    const QByteArray huge = encodeSyncCache(paddedTo(SyncCacheFiles::cacheLimitBytes + 1));
    // Replaces just the cache file. The outbox file from the first save stays beside it, so
    // nothing has to be taken out of the huge one.
    write(first.cachePath(), huge);

    const int descriptors = descriptorsOpenUnder(dir.path());
    SyncCacheFiles files(dir.path(), at(0));
    // Counted straight after the constructor, with no waiting: the cache counts as loaded at once,
    // and no file in the folder is still open.
    EXPECT_EQ(descriptorsOpenUnder(dir.path()), descriptors) << "judged by its size, and closed";
    EXPECT_TRUE(files.cacheLoaded());
    EXPECT_EQ(files.loaded().outboxDirectives, s.outboxDirectives);
    EXPECT_EQ(files.loaded().activeDirectiveID, s.activeDirectiveID);
    EXPECT_EQ(files.loaded().sinceSeq, 0) << "the relay sends again what the cache held";
    EXPECT_TRUE(files.notice().contains("sync-cache.json")) << files.notice().toStdString();
    EXPECT_TRUE(files.notice().contains("sync-cache.broken.json")) << files.notice().toStdString();
    EXPECT_TRUE(files.notice().endsWith(" The relay sends the phone's breaks and missions again."))
        << files.notice().toStdString();
    EXPECT_EQ(contents(QDir(dir.path()).filePath("sync-cache.broken.json")), huge);

    // A save never writes what its reader would refuse.
    SyncCacheState big = paddedTo(SyncCacheFiles::cacheLimitBytes + 1);
    big.outboxDirectives = s.outboxDirectives;
    ASSERT_TRUE(files.save(big, at(0)));
    EXPECT_TRUE(files.cacheWriting()) << "a cache this large is encoded beside the program's thread";
    ASSERT_TRUE(waitFor([&] { return !files.cacheWriting(); }));
    EXPECT_LE(QFileInfo(files.cachePath()).size(), SyncCacheFiles::cacheWriteBudgetBytes);
    // One still being encoded when its owner goes is written then.
    QTemporaryDir quickDir;
    {
        // The owner ends right after the save, with no events run in between. Its destructor must
        // therefore see to the write, or the last save before the program quits would be lost.
        SyncCacheFiles quick(quickDir.path(), at(0));
        ASSERT_TRUE(quick.save(big, at(0)));
        ASSERT_TRUE(quick.cacheWriting());
    }
    EXPECT_EQ(loadAll(quickDir.path()).audibles.last(), big.audibles.last());

    QString notice;
    const SyncCacheState again = loadAll(dir.path(), &notice);
    // What the trimmed save wrote is read again without a notice, so the write budget lies within
    // the reader's limit.
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_FALSE(again.audibles.isEmpty());
    EXPECT_EQ(again.audibles.last(), big.audibles.last()) << "the newest stay";
    EXPECT_EQ(again.outboxDirectives, s.outboxDirectives);
}

TEST(SyncCacheFilesTest, AnOutboxOverItsLimitIsSaidWithItsSizeAndTheLimit) {
    // With an earlier copy in the way, the new one is moved beside it (never
    // copied whole while the program starts), named for the local time it was made.
    for (const bool earlierCopy : {false, true}) {
        QTemporaryDir dir;
        const QString broken = QDir(dir.path()).filePath("sync-outbox.broken.json");
        if (earlierCopy) write(broken, "earlier");
        // Spaces are enough, as the file is refused for its size before its content matters. Five
        // million bytes are said as 5.0 MB, so a megabyte is a million bytes in the notice.
        write(QDir(dir.path()).filePath("sync-outbox.json"), QByteArray(5'000'000, ' '));
        // Captures what the constructor logs. The notice must also reach stderr as a line of its
        // own, with the program's name before it.
        testing::internal::CaptureStderr();
        SyncCacheFiles files(dir.path(), at(0));
        const QString logged = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(logged.contains("wrenfield: " + files.notice() + "\n")) << logged.toStdString();
        // at(0) is midnight UTC while the name says 01:00, so this expected name holds where local
        // time was an hour ahead of UTC at that moment.
        const QString copy = earlierCopy ? "sync-outbox.broken-19700101-010000.json" : "sync-outbox.broken.json";
        EXPECT_EQ(files.notice(),
                  "sync-outbox.json was 5.0 MB, over its 4.2 MB limit: it was set aside as " + copy + ".");
        EXPECT_EQ(QFileInfo(QDir(dir.path()).filePath(copy)).size(), 5'000'000) << earlierCopy;
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("sync-outbox.json"))) << "copied, not moved";
        if (earlierCopy) {
            EXPECT_EQ(contents(broken), "earlier");
        }
    }
}

// A file that can be read but not moved: its folder's path leaves too little
// room for the longer names beside it (a whole path holds 4095 bytes at most).
TEST(SyncCacheFilesTest, AnOutboxThatCantBeMovedIsNamedByTheCopyThatHoldsIt) {
    struct Case {
        const char *name;
        qsizetype folderLength;  // room for "/sync-outbox.broken.json" or not
        bool identicalCopy;      // a copy of this very content is already there
        QString said;            // the name in the notice
    };
    // The file's own name with its slash takes 17 bytes, the .broken name 24 and the one with a
    // time 40. From 4075 the file ends at 4092 and can be read, but the .broken name would end at
    // 4099, over 4095. From 4060 the .broken name fits at 4084, where the copy lies, but the one
    // with a time would need 4100.
    const QList<Case> cases{
        {"no room for a copy", 4075, false, "sync-outbox.broken.json"},
        {"the copy already there", 4060, true, "sync-outbox.broken.json"},
    };
    for (const Case &c : cases) {
        QTemporaryDir top;
        QString folder = top.path();
        // Builds the path from folders of at most 200 characters, as a single name may not be as
        // long as the whole path. With 350 left, a round adds a slash and 200, and the next a
        // slash and 148, which ends exactly at the length asked for.
        while (folder.size() < c.folderLength)
            folder += QLatin1Char('/') + QString(std::min<qsizetype>(200, c.folderLength - folder.size() - 1), 'd');
        ASSERT_TRUE(QDir().mkpath(folder)) << c.name;
        ASSERT_EQ(folder.size(), c.folderLength) << c.name;
        const QByteArray big(5'000'000, ' ');
        write(QDir(folder).filePath("sync-outbox.json"), big);
        if (c.identicalCopy) write(QDir(folder).filePath("sync-outbox.broken.json"), big);
        testing::internal::CaptureStderr();  // the names too long to use are logged
        SyncCacheFiles files(folder, at(0));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(files.notice(),
                  "sync-outbox.json was 5.0 MB, over its 4.2 MB limit: it was set aside as " + c.said + ".")
            << c.name;
        // The notice names a copy, yet the outbox file must still be in its place with all its
        // bytes.
        EXPECT_EQ(QFileInfo(QDir(folder).filePath("sync-outbox.json")).size(), big.size()) << c.name << ": still there";
    }
}

TEST(SyncCacheFilesTest, ACacheOfExactlyItsLimitIsReadAndOneByteMoreIsSetAside) {
    ensureApp();
    for (const qint64 size : {SyncCacheFiles::cacheLimitBytes, SyncCacheFiles::cacheLimitBytes + 1}) {
        QTemporaryDir dir;
        QByteArray file = encodeSyncCache(fullState());
        // JSON allows spaces after its last brace, so the padding changes the size and nothing
        // else. At the limit the file still gives 41; one byte more and it is set aside unread,
        // which gives 0 and a notice.
        file.append(QByteArray(size - file.size(), ' '));
        write(QDir(dir.path()).filePath("sync-cache.json"), file);
        QString notice;
        const SyncCacheState got = loadAll(dir.path(), &notice);
        const bool read = size == SyncCacheFiles::cacheLimitBytes;
        EXPECT_EQ(got.sinceSeq, read ? 41 : 0) << size;
        EXPECT_EQ(notice.isEmpty(), read) << notice.toStdString();
    }
}

TEST(SyncCacheFilesTest, AnUnchangedPartIsNotWrittenAgain) {
    QTemporaryDir dir;
    SyncCacheFiles files(dir.path(), at(0));
    SyncCacheState s;
    s.activeDirectiveID = "wf-1-walk";
    // The outbox part has changed from nothing to a running break and is written. The relay's part
    // is as empty as the missing file it would replace.
    ASSERT_TRUE(files.save(s, at(0)));
    EXPECT_FALSE(QFile::exists(files.cachePath())) << "an empty relay's part in a new folder: nothing to write";
    s = fullState();
    ASSERT_TRUE(files.save(s, at(0)));
    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QString &path : {files.cachePath(), files.outboxPath()}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // From here each save changes one part, and the dates show which file was written: the one
    // whose part changed gets a new date, the other keeps 2001.
    s.activeDirectiveID.reset();  // only the outbox part changes
    ASSERT_TRUE(files.save(s, at(0)));
    EXPECT_EQ(QFileInfo(files.cachePath()).lastModified().toUTC(), old);
    EXPECT_NE(QFileInfo(files.outboxPath()).lastModified().toUTC(), old);

    // The last save gave the outbox a new date, so it is marked again. The cache still has its
    // mark from before.
    QFile outbox(files.outboxPath());
    ASSERT_TRUE(outbox.open(QIODevice::ReadWrite) && outbox.setFileTime(old, QFileDevice::FileModificationTime));
    s.sinceSeq += 1;  // only the relay's part changes
    ASSERT_TRUE(files.save(s, at(0)));
    EXPECT_EQ(QFileInfo(files.outboxPath()).lastModified().toUTC(), old);
    EXPECT_NE(QFileInfo(files.cachePath()).lastModified().toUTC(), old);
}

// After a restart: what the files hold is loaded whole, and a save of the
// same state leaves both files as they are and sets nothing aside.
TEST(SyncCacheFilesTest, AfterARestartBothFilesLoadAndAnUnchangedSaveTouchesNeither) {
    ensureApp();
    for (const bool large : {false, true}) {
        QTemporaryDir dir;
        SyncCacheState s = large ? paddedTo(SyncCacheFiles::parseAtOnceBytes + 1) : fullState();
        s.outboxDirectives = fullState().outboxDirectives;
        s.outboxAudibles = fullState().outboxAudibles;
        s.activeDirectiveID = fullState().activeDirectiveID;
        {
            // The owner ends with this block, so a write still under way is finished before the
            // dates are set below.
            SyncCacheFiles first(dir.path(), at(0));
            ASSERT_TRUE(first.save(s, at(0)));
        }
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        for (const char *name : {"sync-cache.json", "sync-outbox.json"}) {
            QFile f(QDir(dir.path()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(loadAll(dir.path()), s) << large;
        // loadAll may have read the cache on a thread. Once that has ended, the count is a steady
        // base for the second load.
        OffThreads::running().waitAll();
        const int descriptors = descriptorsOpenUnder(dir.path());
        SyncCacheFiles files(dir.path(), at(0));
        EXPECT_EQ(files.cacheLoaded(), !large);
        if (large) {
            std::optional<SyncCacheState> cache;
            QObject::connect(&files, &SyncCacheFiles::cacheRead, [&](const SyncCacheState &c) { cache = c; });
            // The save below has to be compared with what the file holds, so the cache must have
            // been read first.
            ASSERT_TRUE(waitFor([&] { return cache.has_value(); }));
        }
        OffThreads::running().waitAll();
        EXPECT_EQ(descriptorsOpenUnder(dir.path()), descriptors) << large << ": both files read are closed";
        // Saves the very state the files hold. It must be recognised as unchanged from what was
        // loaded, since this owner has written nothing itself yet.
        ASSERT_TRUE(files.save(s, at(0)));
        EXPECT_FALSE(files.cacheWriting()) << large;
        for (const QString &path : {files.cachePath(), files.outboxPath()})
            EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), old) << large << " " << path.toStdString();
        // Names come sorted, so this also shows that no .broken or temporary file was left in the
        // folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"sync-cache.json", "sync-outbox.json"}))
            << large;
    }
}

// An outbox moved out of a cache file of before and then emptied stays empty
// at the next start, though the cache file (not written since: its own part
// did not change) still holds the outbox it once carried.
TEST(SyncCacheFilesTest, AnOutboxEmptiedAfterItsMoveIsNotBroughtBackByTheOldCacheFile) {
    QTemporaryDir dir;
    write(QDir(dir.path()).filePath("sync-cache.json"), combinedFile(fullState()));
    {
        SyncCacheFiles files(dir.path(), at(0));
        SyncCacheState s = files.loaded();
        ASSERT_EQ(s.outboxDirectives, fullState().outboxDirectives);
        s.outboxDirectives.clear();  // the relay has acknowledged them
        s.outboxAudibles.clear();
        s.activeDirectiveID.reset();  // the break has ended
        ASSERT_TRUE(files.save(s, at(0)));
        // Makes sure the old outbox is still in the cache file. Without it the restart below would
        // find nothing to bring back, and the test would pass for the wrong reason.
        ASSERT_TRUE(decodeSyncCache(contents(files.cachePath()), at(0)).hasOutbox) << "the fixture's point";
    }
    // The outbox file is there but holds nothing, and its presence decides: the cache gives its
    // sequence number, and the outbox in it is passed over.
    const SyncCacheState again = SyncCacheFiles(dir.path(), at(0)).loaded();
    EXPECT_TRUE(again.outboxDirectives.isEmpty());
    EXPECT_TRUE(again.outboxAudibles.isEmpty());
    EXPECT_FALSE(again.activeDirectiveID.has_value());
    EXPECT_EQ(again.sinceSeq, fullState().sinceSeq);

    // An outbox file that is there in any form has replaced the old one: one
    // over its limit, a folder in its place, or a link that can't be opened.
    for (const char *kind : {"over its limit", "a folder", "a link to itself"}) {
        QTemporaryDir other;
        write(QDir(other.path()).filePath("sync-cache.json"), combinedFile(fullState()));
        const QString outbox = QDir(other.path()).filePath("sync-outbox.json");
        if (QByteArray(kind) == "a folder")
            ASSERT_TRUE(QDir().mkdir(outbox));
        else if (QByteArray(kind) == "a link to itself")
            ASSERT_TRUE(QFile::link(outbox, outbox));
        else
            write(outbox, QByteArray(SyncCacheFiles::outboxLimitBytes + 1, ' '));
        const SyncCacheState got = SyncCacheFiles(other.path(), at(0)).loaded();
        EXPECT_TRUE(got.outboxDirectives.isEmpty()) << kind;
        EXPECT_FALSE(got.activeDirectiveID.has_value()) << kind;
        EXPECT_EQ(got.sinceSeq, fullState().sinceSeq) << kind;
    }
}

TEST(SyncCacheFilesTest, ALargeCacheWrittenBesideTheThreadIsNotWrittenAgainUnchanged) {
    ensureApp();
    QTemporaryDir dir;
    SyncCacheFiles files(dir.path(), at(0));
    SyncCacheState s;
    // Runs to one more than encodeAtOnceEntries. The missions are tiny, so their number and not
    // their bytes sends the encoding to a thread.
    for (qsizetype i = 0; i <= SyncCacheFiles::encodeAtOnceEntries; ++i)
        s.audibles << audible(QStringLiteral("m%1").arg(i), 100 + i);
    int written = 0;
    QObject::connect(&files, &SyncCacheFiles::cacheWritten, [&] { ++written; });
    ASSERT_TRUE(files.save(s, at(0)));
    ASSERT_TRUE(files.cacheWriting());
    ASSERT_TRUE(waitFor([&] { return !files.cacheWriting(); }));
    EXPECT_EQ(written, 1) << "said when written";
    ASSERT_TRUE(QFile::exists(files.cachePath()));
    // The finished write must have been remembered as what the file now holds. If it were not, the
    // same state would be encoded a second time here.
    ASSERT_TRUE(files.save(s, at(0)));
    EXPECT_FALSE(files.cacheWriting());
}

// A save made while an earlier, larger one is still being encoded replaces
// it: neither the earlier encoding, when done, nor the owner's end writes it.
TEST(SyncCacheFilesTest, ANewerSaveReplacesOneStillBeingEncoded) {
    ensureApp();
    const SyncCacheState big = paddedTo(SyncCacheFiles::parseAtOnceBytes * 3);
    // Guards the test itself: with fewer entries the big state would be encoded at once, and there
    // would be nothing left to replace.
    ASSERT_GT(big.audibles.size(), SyncCacheFiles::encodeAtOnceEntries);
    const SyncCacheState small = fullState();
    for (const bool ownerStays : {true, false}) {
        QTemporaryDir dir;
        {
            SyncCacheFiles files(dir.path(), at(0));
            ASSERT_TRUE(files.save(big, at(0)));
            ASSERT_TRUE(files.cacheWriting());
            // Small enough to be written within the call. The big encoding still runs on its
            // thread, but it no longer counts as a write under way.
            ASSERT_TRUE(files.save(small, at(0)));
            EXPECT_FALSE(files.cacheWriting()) << ownerStays;
            if (ownerStays) {
                // Lets the outdated encoding finish and then delivers its result while the owner
                // is still there to receive it, the moment at which it could overwrite the newer
                // file. In the other round the owner's end comes first, and it must not write the
                // big state either.
                OffThreads::running().waitAll();
                QCoreApplication::processEvents();  // the earlier encoding's result is handed over
            }
        }
        EXPECT_EQ(loadAll(dir.path()), small) << ownerStays;
    }
}

TEST(SyncCacheFilesTest, ACacheOfExactlyItsWriteBudgetIsWrittenWhole) {
    SyncCacheState s;
    s.audibles = {audible("m", 10)};
    // Each plain letter adds one byte to the encoding, so the gap between the budget and the size
    // without a detail is exactly the length needed. The next line checks that the sum comes out.
    s.audibles[0].detail = QString(SyncCacheFiles::cacheWriteBudgetBytes - encodeSyncCache(s).size(), 'd');
    ASSERT_EQ(encodeSyncCache(s).size(), SyncCacheFiles::cacheWriteBudgetBytes);
    // The budget itself is still allowed: at exactly that size the bytes are the same as from the
    // plain encoder, with nothing left out.
    EXPECT_EQ(encodeCacheWithinBudget(s), encodeSyncCache(s));
    // One byte over: the one mission goes, and the break beside it too, alone in its list.
    s.audibles[0].detail += QLatin1Char('d');
    s.remoteDirectives = {directive("r1")};
    const SyncCacheState trimmed = decodeSyncCache(encodeCacheWithinBudget(s), at(0)).state;
    EXPECT_TRUE(trimmed.audibles.isEmpty());
    EXPECT_TRUE(trimmed.remoteDirectives.isEmpty());
}

}  // namespace
