#pragma once
// Small builders shared by the eligibility and draw tests: a Berlin calendar,
// Wednesday 2024-03-20, an activity open all day and a completed record.

#include "engine/cal.h"
#include "engine/records.h"

#include <QTimeZone>

inline const Cal berlin(QTimeZone("Europe/Berlin"));

// Wednesday 2024-03-20 in Berlin at the given clock time.
inline QDateTime wed(int h, int m = 0, int s = 0) {
    return QDateTime(QDate(2024, 3, 20), QTime(h, m, s), berlin.zone()).toUTC();
}

// An activity that may start at any hour, up to nine times a day.
inline Activity act(const QString &id, const QString &category = "rest", double weight = 1) {
    Activity a;
    a.id = id;
    a.emoji = "*";
    a.name = id;
    a.category = category;
    a.how = "-";
    a.maxPerDay = 9;
    a.from = 0;
    a.to = 24;
    a.weight = weight;
    return a;
}

// A completed record.
inline Done rec(const QString &id, const QDateTime &at, const QString &category = "rest") {
    return Done{id, category, at, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}
