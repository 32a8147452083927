#pragma once

#include "platform/calstore/cal_store.h"
#include "platform/stores/vdir_item.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// What the queries of one collection look in: its single events ordered by
// start, and the occurrences of its repeating events over a window, kept per
// item. A changed file changes its own entries only, so a few changes in a
// large collection cost a few steps, and a repeating event is walked again only
// when it changed or the window moved.
//
// The occurrences are an expansion made whole by a cover (on the store's
// reader thread) and shared, never changed after: the store's thread hands
// an expansion() to the reader and adopt()s what it made at the cost of the
// files changed meanwhile, not of the collection.
class VdirIndex {
public:
    using Span = std::pair<qint64, qint64>;
    // The occurrences of a window, as one cover made them. Past the bound,
    // those nearest to the present are held: all nearer than `reach`, and of
    // those at that distance the first files' by name, up to the bound.
    struct Expansion {
        bool window = false;
        qint64 from = 0, to = 0;
        qint64 present = 0;
        qint64 reach = std::numeric_limits<qint64>::max();
        std::map<QString, QList<CalEvent>> expanded;  // by file, for the files expanded
        int held = 0;                                 // occurrences of them all
        std::set<QString> leftOut;                    // files with occurrences left out for the bound
        std::map<QString, std::vector<Span>> dropped;  // the spans of those occurrences, by file
        std::set<QString> cutNow;                     // cut short
        // All of them sorted by start, with their spans.
        QList<CalEvent> occurrences;
        std::vector<Span> spans;
        qint64 maxOccurrenceMs = 0;
        // What the bound left out, sorted by start, with the file of each.
        std::vector<std::pair<Span, QString>> droppedByStart;
        qint64 maxDroppedMs = 0;
    };

    // From scratch (the reader thread builds it for a folder it read whole).
    void build(const VdirScan::Items &items);
    // One file's item changed from `before` to `after` (null: there was none, there is none).
    void update(const QString &file, const VdirScan::Item *before, const VdirScan::Item *after);
    // A cover expands, over a window holding [fromMs, toMs) (at least a day
    // before and a week after), the repeating events of `items` not yet
    // expanded for it (all of them when the window moves). It holds no more
    // than kMaxOccurrences, those nearest to `presentMs` (a moment of the
    // window: the program's present, where it is in it): the files whose
    // occurrences farther away are left out are counted by overTheBound() and
    // lacking(), until a change of the files makes room (they are expanded
    // again at the next cover) or the window moves. A series whose occurrences
    // all fall outside the window takes no place. It runs in turns, for a
    // thread that takes turns between jobs: begin, then turns of at most
    // `files` files (none started after `until`) until one says the walk is
    // done (or stopped for `cancel`), then end, which makes what it expanded
    // the index's. `items` stays as it is meanwhile.
    using Until = std::chrono::steady_clock::time_point;
    void beginCover(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                    qint64 presentMs);
    bool coverTurn(const std::atomic<bool> *cancel, int files, Until until = Until::max());
    void endCover();
    // What the first queries of a folder ask about, at `nowMs`: the present,
    // the last eight days and tomorrow.
    static std::pair<qint64, qint64> firstQueries(qint64 nowMs) {
        constexpr qint64 kDayMs = 86400LL * 1000;
        return {nowMs - 8 * kDayMs, nowMs + 2 * kDayMs};
    }
    // The span whose occurrences are (or are being) expanded; none before the first cover.
    std::optional<std::pair<qint64, qint64>> window() const {
        return x_->window ? std::optional(std::pair{x_->from, x_->to}) : std::nullopt;
    }
    // Whether every occurrence over [fromMs, toMs) is expanded.
    bool covers(qint64 fromMs, qint64 toMs) const;
    // Whether the files to expand for the window are all expanded.
    bool settled() const { return x_->window && covers(x_->from, x_->to); }
    // Whether a cover of [fromMs, toMs) expands every repeating file afresh:
    // its window moves. Its items are then all the cover needs.
    bool movesWindow(qint64 fromMs, qint64 toMs) const {
        return !x_->window || fromMs < x_->from || toMs > x_->to;
    }
    // What a cover needs to run on another thread: the expansion as it is,
    // the files to expand and those changed since it was made, all handed
    // over (what changes from here on waits for the next).
    VdirIndex expansion();
    // Of an index expansion() gave, while its window stays: the files whose
    // items its cover needs, by name, the first `most` of them after `after`.
    std::vector<QString> filesToCover(const std::optional<QString> &after, std::size_t most) const;
    // What the index no longer needs once it takes an expansion in, for the
    // caller to let go of where its size costs nothing.
    struct LeftBehind {
        std::shared_ptr<const Expansion> expansion;
        std::shared_ptr<const std::set<QString>> stale;
    };
    // Takes the expansion the index expansion() gave covered.
    LeftBehind adopt(VdirIndex &&done);
    // The files whose occurrences over the window were cut short since the
    // last call (for the occurrences one event may have, or the steps its
    // share allowed): only their first occurrences are held.
    QStringList takeCutShort();
    // The files whose occurrences over the window are cut short now.
    std::set<QString> cutShortNow() const;
    // Appends the events overlapping [fromMs, toMs) that `keep` accepts (all
    // without it). Repeating events count with the occurrences expanded so far.
    void query(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
               const CalStore::EventFilter &keep, QList<CalEvent> &out) const;
    // Where a query answered a part at a time (queryPart) goes on.
    struct QueryPlace {
        bool singlesDone = false;
        std::optional<std::pair<qint64, QString>> nextSingle;  // the next single to look at
        std::shared_ptr<const Expansion> x;                     // where its occurrences come from
        qsizetype next = 0;                                     // the next of them to look at
        qsizetype occurrencesFrom = 0;                          // where they begin in the output
    };
    // query() a part at a time: looks at no more than `budget` entries (counted
    // down); true once the query is done. The occurrences of an expansion
    // taken in meanwhile are looked at from the start again.
    bool queryPart(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
                   const CalStore::EventFilter &keep, QueryPlace &place, int &budget, QList<CalEvent> &out) const;

    // Items of each kind.
    int events() const { return events_; }
    int reminders() const { return reminders_; }
    // Files whose occurrences the window leaves out now for kMaxOccurrences.
    int overTheBound() const;
    // The repeating events a query over [fromMs, toMs) may lack: files whose
    // occurrences there the bound left out, or whose walk was cut short before
    // its end (those changed since the expansion apart: they wait for the next).
    int lacking(qint64 fromMs, qint64 toMs) const;

    // Most occurrences one collection holds for its window.
    static constexpr int kMaxOccurrences = 50000;

private:
    struct Slot {
        qint64 startMs, endMs;
        QString file;
        bool operator<(const Slot &o) const { return startMs != o.startMs ? startMs < o.startMs : file < o.file; }
    };
    enum class Walk { whole, cut, outOfSteps };  // outOfSteps: more steps would give more
    static Walk expandOne(Expansion &x, const VdirScan::Items &items, const QString &calendarId, const QString &file,
                          qint64 share, qint64 &left);
    // Leaves out of one file's occurrences those the bound's reach leaves out.
    static void trim(Expansion &x, const QString &file, QList<CalEvent> &occurrences);
    // Holds no more than `most` occurrences, the nearest to the present.
    static void holdNoMore(Expansion &x, int most);
    struct Covering;
    static void merge(Expansion &x);
    void count(const VdirScan::Item &item, int sign);
    bool isStale(const QString &file) const;
    // Whether files left out for the bound may fit now: a file that repeats no
    // more freed some of it, or the last cover left some.
    bool roomForLeftOut() const;

    std::set<Slot> singles_;
    qint64 maxSingleMs_ = 0;  // the longest single event (never lowered)
    std::set<QString> repeating_;
    int events_ = 0, reminders_ = 0;
    std::shared_ptr<const Expansion> x_ = std::make_shared<const Expansion>();
    // The repeating files still to expand for the window; the files whose
    // entries in the expansion no longer stand (changed or gone since it was
    // made; those handed to an expansion under way apart), and those of them
    // that held occurrences and repeat no more.
    std::set<QString> pending_;
    std::set<QString> stale_;
    std::shared_ptr<const std::set<QString>> staleInExpansion_;
    std::set<QString> gone_;
    bool expanding_ = false;      // an expansion() is under way
    bool withLeftOut_ = false;    // of an expansion(): the files left out for the bound may fit
    std::set<QString> cutShort_;  // not yet taken
    std::shared_ptr<Covering> covering_;  // a cover under way
};
