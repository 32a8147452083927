#pragma once
// What one row of the rooms window shows for a room: its name, and for a visited
// room the state it was left in, the mean visit length and how long ago it was done.

#include "engine/cal.h"
#include "model/brain.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

namespace HouseRows {
struct Badge {
    QString text;
    QColor color;
    bool operator==(const Badge &) const = default;
};

struct Row {
    QString id;
    QString title;
    bool unvisited = false;      // never visited: "Unvisited" and nothing else
    std::optional<Badge> badge;  // the latest rated visit's state
    QString length;              // "12m", or "–" without recorded minutes
    QString ago;                 // "today", "3d", or empty when there is no last visit
    bool operator==(const Row &) const = default;
};

// The badge of a mess rating: 1 spotless, 2 normal, 3 rough. Any other rating (a
// household member's entry can carry one) and no rating show no badge.
std::optional<Badge> messBadge(const std::optional<qint64> &mess);
// The mean visit in whole minutes (halves away from zero) and "m"; "–" without one.
QString visitLength(const std::optional<double> &avgMins);
// The row of a room at `now` in `cal`.
Row row(const Brain::RoomStat &room, const QDateTime &now, const Cal &cal);
}  // namespace HouseRows
