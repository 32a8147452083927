#pragma once

#include "platform/stores/vdir_index.h"
#include "platform/stores/vdir_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

// Reading the items of one collection folder of the vdir store: listing its
// .ics files, reading each (only a regular file within the byte limit, never
// waiting on a FIFO, never through a symlink), parsing it, and holding what
// it holds of the present and to come (vdir_item.h). A job touches nothing but
// itself and its result, so the store runs large ones on its reader thread and
// small ones in place.
namespace VdirScan {

// Limits of a folder read. What passes them is left unread and said.
struct Limits {
    qint64 itemBytes = qint64(4) * 1024 * 1024;  // one item file
    // Items one collection holds: those of the present first (presentKey()),
    // those that start last left unread. Files set aside take no place.
    int items = 50000;
    // Files of one collection looked at, as its folder lists them; past them
    // none is read (they are counted).
    int files = 200000;
    // An event that ended this long before the present when its file is read
    // is set aside: no query of the program reaches back that far.
    qint64 pastMs = 31 * 86400LL * 1000;
    // A job of at most this many files to read, of at most this many bytes
    // together, runs in place on the calling thread.
    int inlineFiles = 64;
    qint64 inlineBytes = 256 * 1024;
    // A job run in place stops once its files cost more rule steps than this
    // (zone onsets, counted rules walked, steps of its rules through days
    // without an occurrence; IcsItem::work), or at a file with a rule read as
    // its first occurrence (IcsItem::denseRule, rareRule), and goes to the reader.
    qint64 inlineWork = 2000;
};

// A line for stderr (without the program's prefix), said once in a run for
// its key (for its text when it has none).
struct Note {
    QString key;
    QString text;
};

struct Job {
    QString dir;
    bool wholeFolder = true;  // list the folder; else look at `names` only
    QStringList names;
    std::map<QString, Stamp> known;  // the items already read, by file name
    QStringList own;                 // the user's addresses (lower case)
    Limits limits;
    // The present the first queries of a folder ask about, and that what
    // ended before it is set aside by (none: nothing of after 1970).
    qint64 nowMs = 0;
};

struct Result {
    bool wholeFolder = true;
    std::map<QString, Item> read;  // new or changed files held
    NotHelds notHeld;              // new or changed files set aside (and, of a first read, over the limit)
    QSet<QString> unchanged;       // known files that haven't changed
    QStringList gone;              // known or named files that are gone or no regular file
    QList<Note> notes;
    quint64 filesRead = 0;
    bool cancelled = false;
    int unlooked = 0;  // files of a folder read whole past Limits::files
    // A folder read whole with nothing known before: the index of `read`, its
    // repeating events expanded around the present, and `read` by presentKey()
    // (no more than Limits::items: the others are not held).
    std::optional<VdirIndex> index;
    ByKey byKey;
};

// Whether the job is small enough to run in place (Limits::inlineFiles and
// inlineBytes). Looks at no more names than that.
bool small(const Job &job);

// Runs the job; stops early, marked cancelled, once `cancel` is set. Run in
// place, it stops so too once its files cost more than Limits::inlineWork or
// one has a rule read as its first occurrence.
Result run(const Job &job, const std::atomic<bool> *cancel = nullptr);
Result runInPlace(const Job &job);

class Folder;  // the folder's descriptor, open while a job reads it

// A job run in turns, so that one thread can take turns between folders: a
// large folder's read gives way to the others' between two turns.
class Reading {
public:
    using Until = std::chrono::steady_clock::time_point;
    // Lists the folder (or takes the job's names).
    explicit Reading(Job job, qint64 workBudget = -1);
    ~Reading();
    Reading(const Reading &) = delete;
    Reading &operator=(const Reading &) = delete;
    // Reads the next files: at most `files`, and none more once `until` has
    // passed. True once the job has nothing left to read (done or cancelled).
    bool turn(const std::atomic<bool> *cancel, int files, Until until = Until::max());
    // Once read, a folder read whole with nothing known before gets its index,
    // its repeating events expanded around the present (not for a job run in
    // place: the reader expands those): the index made in one turn, then each
    // turn expands at most `files` files, none started after `until`. True once
    // there is nothing left to expand (done or cancelled).
    bool expand(const std::atomic<bool> *cancel, int files, Until until = Until::max());
    // What the job read, expanded whatever expand() left.
    Result finish(const std::atomic<bool> *cancel);

private:
    // Of a first read: what is held past `most` items is not (the latest to start).
    void holdNoMore(int most);

    Job job_;
    qint64 workBudget_;
    std::unique_ptr<Folder> folder_;
    QStringList names_;
    int next_ = 0;
    qint64 work_ = 0;
    bool first_ = false;  // nothing known: the job holds no more than its limit
    bool indexed_ = false;   // expand() made the index (or found none to make)
    bool covering_ = false;  // and expands it
    Result r_;
};

// Whether `name` can be an item's file: an .ics file right in its folder.
bool isItemName(const QString &name);

}  // namespace VdirScan
