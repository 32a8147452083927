#pragma once

#include "platform/calstore/ics_codec.h"

#include <QString>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <sys/stat.h>

namespace VdirScan {

// What tells a changed file from an unchanged one.
struct Stamp {
    qint64 mtimeNs = -1, ctimeNs = -1, size = -1;
    quint64 inode = 0;
    bool operator==(const Stamp &) const = default;
};
Stamp stampOf(const struct stat &st);

// One file of the folder as read, held in memory: an event or a reminder.
struct Item {
    Stamp stamp;
    IcsItem ics;
};

// A collection's items by file name.
using Items = std::map<QString, Item>;

// A file of the folder read and not held. Set aside: it holds no item (it is
// unreadable, too large, has a line too long), or only an event that ended
// before the past the program asks about; it takes no place in the folder's
// limit. Over: the folder holds more items of the present and to come than
// it may, and this one starts later than those held; its span is kept so that
// a query over it can say what it lacks. Either way its stamp is kept, so that
// it isn't read again until it changes.
struct NotHeld {
    Stamp stamp;
    bool over = false;
    bool event = false;  // over: it holds an event (else a reminder)
    qint64 key = 0;      // over: presentKey()
    qint64 fromMs = 0, toMs = 0;  // over: where its occurrences fall (a repeating event's first start and last end)
};
using NotHelds = std::map<QString, NotHeld>;

// Items by presentKey(), then file name: those of the present first.
using ByKey = std::set<std::pair<qint64, QString>>;

// Where the item stands among those a full folder holds: reminders first,
// then events by their first start (of a repeating event, its first
// occurrence's), so that what is left out is what starts last.
inline qint64 presentKey(const IcsItem &ics) {
    if (ics.kind != CalItemKind::Event) return std::numeric_limits<qint64>::min();
    return ics.recurrence ? ics.recurrence->firstMs : ics.event.start.toMSecsSinceEpoch();
}

// Whether the file's item is set aside when read: it holds none, or only an
// event that ended before `pastBeforeMs` (a repeating one, all of its occurrences).
inline bool setAside(const IcsItem &ics, qint64 pastBeforeMs) {
    if (ics.kind == CalItemKind::Reminder) return false;
    if (ics.kind != CalItemKind::Event) return true;
    if (ics.recurrence) return ics.recurrence->lastEndMs < pastBeforeMs;
    return std::max(ics.event.start, ics.event.end).toMSecsSinceEpoch() < pastBeforeMs;
}

// An item that is not held for the folder's limit.
inline NotHeld over(const Item &item) {
    NotHeld n{item.stamp, true, item.ics.kind == CalItemKind::Event, presentKey(item.ics)};
    if (item.ics.recurrence) {
        n.fromMs = item.ics.recurrence->firstMs;
        n.toMs = item.ics.recurrence->lastEndMs;
    } else {
        n.fromMs = item.ics.event.start.toMSecsSinceEpoch();
        n.toMs = std::max(n.fromMs, item.ics.event.end.toMSecsSinceEpoch());
    }
    return n;
}

}  // namespace VdirScan
