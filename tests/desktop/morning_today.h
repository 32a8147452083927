#pragma once

// Today's morning check-in, done: the "morningDay" a program run seeds so that
// "--go" starts a block at once. The program takes its day from the clock when
// it starts the block; a run that seeded the value before a midnight and whose
// program started the block after it finds the morning not done (the program
// shows the morning check-in instead), so such a run is run once more.

#include <QDate>
#include <QJsonObject>

struct MorningToday {
    QDate day = QDate::currentDate();

    QJsonObject value() const { return {{"string", day.toString("yyyy-MM-dd")}}; }
    // True when a midnight has passed since the value was taken: what the run
    // waited for may have failed to come for that alone.
    bool dayChanged() const { return QDate::currentDate() != day; }
};
