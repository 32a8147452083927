#pragma once

#include "platform/calstore/cal_store.h"
#include "platform/stores/vdir_item.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <optional>
#include <set>
#include <vector>

// What the queries of one collection look in: its single events ordered by
// start, and the occurrences of its repeating events over a window, kept per
// item. A changed file changes its own entries only, so a few changes in a
// large collection cost a few steps, and a repeating event is walked again only
// when it changed or the window moved.
class VdirIndex {
public:
    // From scratch (the reader thread builds it for a folder it read whole).
    void build(const VdirScan::Items &items);
    // One file's item changed from `before` to `after` (null: there was none, there is none).
    void update(const QString &file, const VdirScan::Item *before, const VdirScan::Item *after);
    // Expands, over a window holding [fromMs, toMs) (at least a day before and a
    // week after), the repeating events not yet expanded for it; stops early once
    // `cancel` is set. Holds no more than kMaxOccurrences: the files past them
    // are left out and overTheBound() tells, until a change of the files makes
    // room (they are expanded again at the next cover) or the window moves.
    void cover(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
               const std::atomic<bool> *cancel = nullptr);
    // What the first queries of a folder ask about, at `nowMs`: the present,
    // the last eight days and tomorrow.
    static std::pair<qint64, qint64> firstQueries(qint64 nowMs) {
        constexpr qint64 kDayMs = 86400LL * 1000;
        return {nowMs - 8 * kDayMs, nowMs + 2 * kDayMs};
    }
    // The span whose occurrences are (or are being) expanded; none before the first cover().
    std::optional<std::pair<qint64, qint64>> window() const {
        return window_ ? std::optional(std::pair{from_, to_}) : std::nullopt;
    }
    // Whether every occurrence over [fromMs, toMs) is expanded.
    bool covers(qint64 fromMs, qint64 toMs) const;
    // The repeating files and the window as they are, for cover() to run on
    // another thread, and the files whose items it needs to cover [fromMs, toMs).
    VdirIndex expansion() const;
    std::vector<QString> toExpand(qint64 fromMs, qint64 toMs) const;
    // Takes the window an expansion() covered; the files in `changed` changed
    // since it was made and wait for the next.
    void adopt(VdirIndex &&done, const QSet<QString> &changed);
    // The files whose occurrences over the window were cut short since the
    // last call (for the occurrences one event may have, or the steps its
    // share allowed): only their first occurrences are held.
    QStringList takeCutShort();
    // The files whose occurrences over the window are cut short now.
    const std::set<QString> &cutShortNow() const { return cutNow_; }
    // Whether the files to expand for the window are all expanded.
    bool settled() const { return window_ && pending_.empty(); }
    // Appends the events overlapping [fromMs, toMs) that `keep` accepts (all
    // without it). Repeating events count with the occurrences expanded so far.
    void query(const VdirScan::Items &items, const QString &calendarId, qint64 fromMs, qint64 toMs,
               const CalStore::EventFilter &keep, QList<CalEvent> &out);

    // Items of each kind.
    int events() const { return events_; }
    int reminders() const { return reminders_; }
    // Files whose occurrences the window leaves out now for kMaxOccurrences.
    int overTheBound() const { return int(leftOut_.size()); }

    // Most occurrences one collection holds for its window.
    static constexpr int kMaxOccurrences = 50000;

private:
    struct Slot {
        qint64 startMs, endMs;
        QString file;
        bool operator<(const Slot &o) const { return startMs != o.startMs ? startMs < o.startMs : file < o.file; }
    };
    enum class Walk { whole, cut, outOfSteps };  // outOfSteps: more steps would give more
    Walk expandOne(const VdirScan::Items &items, const QString &calendarId, const QString &file, qint64 share,
                   qint64 &left);
    void count(const VdirScan::Item &item, int sign);
    void cut(const QString &file);
    void merge();
    void drop(const QString &file);

    std::set<Slot> singles_;
    qint64 maxSingleMs_ = 0;  // the longest single event (never lowered)
    std::set<QString> repeating_;
    int events_ = 0, reminders_ = 0;
    // Occurrences over [from_, to_) by file, for the files expanded; `pending_`
    // are the repeating files still to expand for the window.
    bool window_ = false;
    qint64 from_ = 0, to_ = 0;
    std::map<QString, QList<CalEvent>> expanded_;
    std::set<QString> pending_;
    std::set<QString> cutShort_;  // not yet taken
    std::set<QString> cutNow_;    // of the window as it is
    std::set<QString> leftOut_;   // for the bound; pending again once there is room
    // All of them sorted by start, with their spans; made again when one changes.
    bool merged_ = false;
    QList<CalEvent> occurrences_;
    std::vector<std::pair<qint64, qint64>> spans_;
    qint64 maxOccurrenceMs_ = 0;
    int held_ = 0;
};
