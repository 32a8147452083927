#pragma once

#include "platform/calstore/cal_store.h"
#include "platform/calstore/ics_codec.h"
#include "platform/stores/hand_ins.h"
#include "platform/stores/vdir_scan.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One root folder of the store.
struct VdirRoot {
    QString path;
    bool synced = false;  // a sync tool (vdirsyncer) keeps it in step with a server
};

// What the desktop doesn't know about a folder of iCalendar files.
struct VdirConfig {
    QList<VdirRoot> roots;
    QStringList ownAddresses;   // the user's e-mail addresses
    QStringList subscriptions;  // collection folders (paths) that are read-only subscriptions
    // The present, whose days a folder read for the first time is expanded
    // around (none: the system's clock).
    std::function<QDateTime()> now;
    // Gives the heap's freed memory back to the system; called on the store's
    // reader thread after a large read or expansion is taken in (none: never),
    // once the store has been quiet (nothing read, expanded or listed) for
    // `quietBeforeReleaseMs`, so that what a read or an expansion under way
    // frees and takes again is not given back between its turns. What keeps
    // this thread free of it: the memory given back is the reader's. The items
    // and occurrences are made on the reader thread, so they lie in its heap
    // arena, and what replaces or drops them is let go of there too; the
    // release holds each arena's lock while it walks that arena, this
    // thread's only over the little this thread freed.
    std::function<void()> releaseMemory;
    int quietBeforeReleaseMs = 2000;
};

// Says when the store has taken in what its reader thread made of a collection
// folder: the items it read, or the occurrences it expanded for a query.
class VdirReads : public QObject {
    Q_OBJECT
signals:
    void finished(const QString &collectionId);
};

// The calendar store over folders of iCalendar files in the vdir layout that
// vdirsyncer, khal and todoman use: each root a source, each sub-folder a
// collection ("displayname" and "color" files), each item one .ics file.
// Parsed items stay in memory. Each call first reads the queue of folder change
// events (inotify, one non-blocking read) and re-reads only the files named
// there; where no watch can be set it compares the folders' stat stamps.
//
// A few changed files are read in place. More are read on the store's reader
// thread, a turn of a few files at a time, the folders waiting taking turns (a
// crowded folder delays no other), and what it read is taken in from the event
// loop, a slice at a time: until then calls see the collection as it was (a
// collection read for the first time holds no items yet, except one asked for
// by its identifier, which is read at once; a granted access is answered once
// the folders are read). Of what a file holds, what ended long ago takes no
// place (vdir_item.h); what passes the folder's limits is left unread, said,
// and counted by each query it concerns.
//
// Repeating events are expanded on the reader thread only, over a window of
// weeks around what was asked: a query outside it (or asked while a changed
// file waits to be expanded) is answered with the occurrences expanded so far,
// and reads() says when the reader's expansion is taken in. A reader that asks
// once asks whenRead() first. Nothing of this thread waits for the reader.
class VdirCalStore final : public CalStore {
public:
    explicit VdirCalStore(VdirConfig config, VdirScan::Limits limits = {});
    ~VdirCalStore() override;

    void requestAccess(CalEntity entity, std::function<void(bool)> done) override;
    QList<CalSource> sources() override;
    std::optional<CalSource> defaultSource() override;
    QList<CalCollection> calendars(CalEntity entity) override;
    std::optional<CalCollection> calendar(const QString &id) override;
    std::optional<CalCollection> defaultReminderList() override;
    std::optional<CalCollection> createCalendar(CalEntity entity, const QString &title, std::optional<QColor> color,
                                                const QString &sourceId, QString *error) override;
    QList<CalEvent> events(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds,
                           const EventFilter &keep = {}) override;
    // Gathers what it finds here a slice of entries at a time, each in its own
    // turn of the event loop; sorts it, cuts it to the bound and hands it to
    // `use` on a thread of its own (no folder's read waits before it).
    void eventsOffThread(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, Use use,
                         std::function<void()> done, const EventFilter &keep = {}) override;
    void whenChanged(std::function<void()> changed) override { changed_ = std::move(changed); }
    void whenRead(const QDateTime &from, const QDateTime &to, const QStringList &calendarIds, int waitMs,
                  Unread done) override;
    CalItemKind itemKind(const QString &id) override;
    std::optional<CalEvent> event(const QString &id) override;
    std::optional<CalReminder> reminder(const QString &id) override;
    QList<CalReminder> reminders(const QString &calendarId) override;
    bool saveEvent(CalEvent &event, QString *error) override;
    bool removeEvent(const QString &id, QString *error) override;
    bool saveReminder(CalReminder &reminder, QString *error) override;
    bool removeReminder(const QString &id, QString *error) override;
    void reset() override;

    // Files read from disk since creation (tests and benchmarks check that an
    // unchanged store reads nothing).
    quint64 filesRead() const { return filesRead_; }
    // Whether a collection folder is being read on the reader thread.
    bool reading() const;
    // Whether the reader thread expands a collection's repeating events.
    bool expanding() const;
    VdirReads &reads() { return reads_; }

    // Most occurrences one query hands out, shared between the collections
    // asked: of each event, its first ones.
    static constexpr int kMaxOccurrencesPerQuery = 5000;

private:
    using Stamp = VdirScan::Stamp;
    using Item = VdirScan::Item;
    struct Collection {
        CalCollection info;
        Stamp dirStamp;
        std::map<QString, Item> items;  // held, by file name
        VdirScan::ByKey byKey;          // the items held, those of the present first
        VdirScan::NotHelds notHeld;     // files read and not held
        VdirScan::ByKey overByKey;      // those of them over the limit
        qint64 maxOverMs = 0;           // the longest span of those (never lowered)
        int unlooked = 0;               // files past the folder's limit of files
        VdirIndex index;                // of the items, kept in step by put()
        QString componentsHint;         // the ".components" file's word, upper case
        int wd = -1;                    // change watch on the folder
        bool fullScan = true;           // list the whole folder at the next call
        QSet<QString> dirtyNames;       // files named by change events since the last call
        // A read on the reader thread: its number, and the files this thread
        // changed or read meanwhile (what it knows of them wins over the read).
        quint64 readJob = 0;
        QSet<QString> touched;
        std::shared_ptr<VdirScan::Result> intake;  // what of the read is still to take in
        // An expansion on the reader thread: its number.
        quint64 expandJob = 0;
    };
    // An expansion on its way to the reader: the items it needs are copied
    // first (all the repeating ones when its window moves), then it expands
    // them there in turns.
    struct ExpandJob {
        QString dir;
        quint64 id = 0;
        qint64 fromMs = 0, toMs = 0, presentMs = 0;
        VdirIndex index;
        bool whole = false;
        std::optional<QString> copied;  // the last file copied
        VdirScan::Items items;
        bool begun = false;  // its walk on the reader
    };
    // A query answered off this thread: what it finds gathered here a slice
    // at a time, each collection's in a list of its own.
    struct Listing {
        qint64 fromMs = 0, toMs = 0;
        QStringList ids;
        qsizetype next = 0;  // the collection being gathered
        EventFilter keep;
        VdirIndex::QueryPlace place;
        std::vector<QList<CalEvent>> found;
        LeftOut lacking;  // what the collections lack over the span
        Use use;
        std::function<void()> done;
    };
    // Someone waiting in whenRead().
    struct Waiter {
        QStringList ids;
        qint64 fromMs, toMs;
        Unread done;
    };
    struct Root {
        VdirRoot cfg;
        Stamp stamp;
        QStringList collectionDirs;
        int wd = -1;
        bool dirty = true;
    };

    static Stamp statPath(const QString &path);
    void refresh();
    void drainEvents();
    int watch(const QString &path);
    void relistRoot(Root &root);
    qint64 nowMs() const;
    void readItems(Collection &c, bool wholeFolder);
    void copyKnown(const std::shared_ptr<VdirScan::Job> &job, quint64 id, std::optional<QString> last,
                   bool notHeld = false);
    void readOnReader(std::shared_ptr<VdirScan::Job> job, std::shared_ptr<VdirScan::Reading> reading, quint64 id,
                      std::shared_ptr<std::atomic<bool>> cancel);
    void takeIn(Collection &c, VdirScan::Result result);
    // What the store holds may have changed: said from the event loop, once
    // for all the changes of one turn.
    void changed();
    void handIn(HandIns::HandIn handIn);
    void takeHandIns();
    QStringList unread(const QStringList &calendarIds, qint64 fromMs, qint64 toMs);
    void answerWaiters();
    void finished(const QString &dir, quint64 job, VdirScan::Result result);
    void takeSlice(const QString &dir, quint64 job, int changes);
    void gather(const std::shared_ptr<Listing> &listing);
    // Before a query over [fromMs, toMs): what it needs of the collection is
    // asked of the reader.
    void aheadOfQuery(Collection &c, qint64 fromMs, qint64 toMs);
    void expand(Collection &c, qint64 fromMs, qint64 toMs);
    void copyForExpansion(const std::shared_ptr<ExpandJob> &job);
    void expandOnReader(std::shared_ptr<ExpandJob> job, std::shared_ptr<std::atomic<bool>> cancel);
    void expanded(const QString &dir, quint64 job, VdirIndex done);
    void touch(Collection &c, const QString &file);
    void say(const QList<VdirScan::Note> &notes);
    static void line(const QString &text);
    void sayCutShort(Collection &c);
    void sayBound(const Collection &c);
    void sayOver(const Collection &c);
    // What the collection lacks over [fromMs, toMs), of what a query there finds.
    Lost lacking(const Collection &c, qint64 fromMs, qint64 toMs) const;
    void settle();
    void readMetadata(Collection &c, const Root &root);
    static void deriveKinds(Collection &c);
    // The item the collection had goes to leftBehind_. A new one past the
    // limit is held in place of the one that starts last, or not held itself
    // when it starts later (`anyway`: held all the same); a file not held
    // (`notHeld`) is set aside.
    void put(Collection &c, const QString &file, std::optional<Item> item, bool anyway = false);
    void setAside(Collection &c, const QString &file, const VdirScan::NotHeld &notHeld);
    void notHold(Collection &c, const QString &file, const VdirScan::NotHeld &over);
    // Below the limit again: the files over it that start first are read again.
    void refill(Collection &c);
    // What this thread let go of goes on the reader, where freeing it costs
    // nothing here; after a large take-in, the heap's freed memory is given
    // back to the system there too.
    void letGo();
    void trimAfter(std::size_t taken);
    void putTrimOff();
    void trimWhenQuiet();
    // A stored item of the kind (None: of any kind) by its identifier.
    struct Found {
        Collection *collection = nullptr;
        QString file;
        Item *item = nullptr;
        explicit operator bool() const { return item != nullptr; }
    };
    Found find(const QString &itemId, CalItemKind kind = CalItemKind::None);
    const Root *rootOf(const Collection &c) const;
    static QString itemPath(const Collection &c, const QString &file);
    static CalEvent eventOf(const Collection &c, const QString &file, const Item &item);
    static CalReminder reminderOf(const Collection &c, const QString &file, const Item &item);
    bool writeItem(Collection &c, const QString &file, const QByteArray &text, QString *error);
    bool saveItem(CalItemKind kind, QString &id, QString &calendarId, QString *error,
                  const std::function<QByteArray(const QString &uid)> &newText,
                  const std::function<QByteArray(const QByteArray &old)> &updatedText);
    bool removeItem(const QString &id, CalItemKind kind, QString *error);

    VdirConfig config_;
    VdirScan::Limits limits_;  // of reading a collection folder
    QStringList own_;
    std::vector<Root> roots_;
    std::map<QString, Collection> collections_;  // by folder path
    QObject answers_;                            // context of queued access answers; dropped with the store
    quint64 filesRead_ = 0;
    int inotify_ = -1;                                                // folder change events, read without blocking
    std::map<int, QString> watched_;                                  // watch -> folder
    QSet<QString> said_;                                              // keys of the notes said
    std::map<QString, int> boundSaid_;                                // by folder: the left-out count said last
    std::map<QString, std::size_t> overSaid_;                         // by folder: the count over the limit said last
    std::vector<std::shared_ptr<std::function<void()>>> afterReads_;  // access answers waiting for the reads
    quint64 lastJob_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;  // of the reads started since the last reset
    std::atomic<bool> going_ = false;            // the store is going: listings stop (a reset lets them answer)
    std::vector<std::shared_ptr<Waiter>> waiters_;
    bool answering_ = false;  // answerWaiters() is queued
    std::vector<Item> leftBehind_;  // items replaced or removed, to let go of on the reader
    std::shared_ptr<std::atomic<bool>> trimQueued_ = std::make_shared<std::atomic<bool>>(false);
    QTimer quiet_;  // running while a large take-in left memory to give back once the store is quiet
    std::function<void()> changed_;
    bool changing_ = false;  // changed() is queued
    VdirReads reads_;         // where the reader hands in what it read, on this thread
    HandIns handIns_;         // what the reader read and expanded, to take in here
    QThreadPool lister_;      // sorts and cuts what a query off this thread found
    QThreadPool reader_;      // last: waited for before what it hands results to goes
};
