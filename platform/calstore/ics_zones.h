#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct icalcomponent_impl;

// A file's own time-zone definitions (VTIMEZONE), made safe before libical
// works out their offsets. libical expands every onset of a definition's rules
// from its first year on, in one go, the first time a time in that zone is
// converted: a rule repeating hourly from 1601 takes minutes and hundreds of
// megabytes, one repeating by the minute never ends.
namespace IcsZones {

// Rules of a definition that start before this year start in it instead, and
// rules that end before it are dropped: the program never reads times that old.
constexpr int kSaneYear = 1970;
// libical expands no definition past this year.
constexpr int kLastYear = 2037;
// Most onsets (changes of offset) one definition, and all definitions of one
// file together, may have from kSaneYear to kLastYear. A real zone has two a year.
constexpr int kMaxOnsets = 400;
constexpr int kMaxFileOnsets = 800;

// A definition that was replaced by UTC.
struct Replaced {
    QByteArray tzid;
    QString why;  // "repeats more often than monthly"
};

// Tames the definitions of `root`'s time zones in place: each one whose rules
// are of a kind no time zone uses (repeating more often than monthly, by hours
// or minutes, never matching), or that would have more onsets than the limits
// allow, is replaced by a definition of UTC. Definitions of zones that `known`
// resolves (the program then never asks libical for them) are left as they are.
// `onsets`, when given, receives the onsets of the definitions kept.
QList<Replaced> tame(icalcomponent_impl *root, const std::function<bool(const QByteArray &tzid)> &known,
                     qint64 *onsets = nullptr);

}  // namespace IcsZones
