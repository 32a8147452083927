#pragma once

#include "engine/records.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// Finds the room of this member's catalog that another member's room event
// stands for, the two catalogs being written apart (ids and names may differ).
// The rooms' words are worked out once, so one matcher serves every event of
// a read.
class RoomMatcher {
public:
    explicit RoomMatcher(const QList<Activity> &rooms);

    // The same id; else the same id once lower-cased without "clean-"; else the
    // room sharing most words with the event's normalized id and lower-cased
    // name (stop words never count), plus one when the room's words hold the
    // whole normalized id; the earliest room on a tie. None when nothing scores.
    std::optional<Activity> match(const QString &id, const QString &name) const;

    // x lower-cased with every "clean-" taken out.
    static QString norm(const QString &x);
    // The maximal runs of letters of x; anything else separates.
    static QSet<QString> words(const QString &x);

private:
    struct Room {
        Activity activity;
        QString normId;
        QSet<QString> words;
    };
    std::vector<Room> index_;
};
