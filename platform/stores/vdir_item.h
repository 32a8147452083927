#pragma once

#include "platform/calstore/ics_codec.h"

#include <QString>
#include <map>
#include <sys/stat.h>

namespace VdirScan {

// What tells a changed file from an unchanged one.
struct Stamp {
    qint64 mtimeNs = -1, ctimeNs = -1, size = -1;
    quint64 inode = 0;
    bool operator==(const Stamp &) const = default;
};
Stamp stampOf(const struct stat &st);

// One file of the folder as read. A file that is no item (unreadable, too
// large, a line too long) is kept too, so it isn't read again until it changes.
struct Item {
    Stamp stamp;
    IcsItem ics;
};

// A collection's items by file name.
using Items = std::map<QString, Item>;

}  // namespace VdirScan
