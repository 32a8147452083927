#pragma once

#include "engine/cal.h"
#include "engine/records.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <optional>

// What the day model keeps beside its break history so that a change costs
// what changed, not the length of the history: each record's local day and
// activity (the records of a day, or of an activity, are found without a
// scan) and each record's JSON text (the history file is put together from
// those pieces, so only a new or changed record is encoded again).
class HistoryIndex {
public:
    explicit HistoryIndex(const Cal &cal) : cal_(cal) {}

    // The history is now `records`, of which the first `unchanged` are the
    // records the index last saw, unchanged and in place.
    void update(const QList<Done> &records, qsizetype unchanged);

    // Positions in the history of the records whose `at` falls on the local
    // day `day`, in history order.
    QList<qsizetype> onDay(const QDate &day) const;
    // Positions of the records of the activity `id`, in history order.
    QList<qsizetype> withId(const QString &id) const;

    // Whether some record's `at` lies before `cutoff`.
    bool anyBefore(const QDateTime &cutoff) const;

    // The history's JSON text: the same bytes as encodeHistory(`records`);
    // nothing when a record cannot be encoded. `records` is the list of the
    // last update().
    std::optional<QByteArray> json(const QList<Done> &records);

private:
    struct Entry {
        QString id;        // the record's activity
        qint64 day = 0;    // Julian day of `at` in the calendar
        qint64 atMs = 0;   // `at`, ms since 1970
        QByteArray json;   // the record's compact JSON, once encoded
    };

    Cal cal_;
    QList<Entry> entries_;
    QHash<qint64, QList<qsizetype>> byDay_;
    QHash<QString, QList<qsizetype>> byId_;
};

// The length of the common start of two histories: the first position at which
// they differ (a record changed, added or removed), or the size of both when
// they are equal.
qsizetype commonStart(const QList<Done> &a, const QList<Done> &b);
