/*
 * Keeps one entry per history record, in the same order, and two maps from day and activity to
 * positions in that order. commonStart() counts the leading records two lists share, which is the
 * count update() takes: it cuts everything past that point and indexes the rest anew. Entries
 * before it keep their JSON text, which json() makes on first need and joins. Lookups and json()
 * describe the list of the last update(), so that call comes first after a change.
 */
#include "model/history_index.h"

#include "engine/records_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

// The same record, decided cheaply in the usual case: a copy of a list shares
// its texts with the original, so equal texts are mostly the same storage.
bool sameText(const QString &a, const QString &b) { return a.constData() == b.constData() ? a.size() == b.size() : a == b; }

// Has to compare every field that is written to JSON: a difference missed here would leave the
// record's old text in use.
bool sameRecord(const Done &a, const Done &b) {
    return sameText(a.id, b.id) && sameText(a.category, b.category) && a.at == b.at && a.completed == b.completed &&
           a.note.has_value() == b.note.has_value() && (!a.note || sameText(*a.note, *b.note)) &&
           a.skipped == b.skipped && a.mins == b.mins && a.mess == b.mess;
}

}  // namespace

qsizetype commonStart(const QList<Done> &a, const QList<Done> &b) {
    const qsizetype n = std::min(a.size(), b.size());
    // Lists that share storage are equal without comparing a record. Otherwise [A, B, C] against
    // [A, X, C] gives 1, even though C matches again.
    if (a.constData() == b.constData()) return n;
    qsizetype i = 0;
    while (i < n && sameRecord(a[i], b[i])) ++i;
    return i;
}

void HistoryIndex::update(const QList<Done> &records, qsizetype unchanged) {
    // Neither list may be shorter than the kept start, or entries would remain without a record.
    unchanged = std::clamp<qsizetype>(unchanged, 0, std::min(entries_.size(), records.size()));
    // Positions past the unchanged start leave their lists (they are the last of each list).
    auto leave = [unchanged](auto &lists, const auto &key) {
        // Positions are appended in rising order, so those to remove sit at the tail. With
        // `unchanged` 3, a list [1, 3, 4] becomes [1]; a list left empty is erased with its key.
        auto it = lists.find(key);
        if (it == lists.end()) return;
        while (!it->isEmpty() && it->last() >= unchanged) it->removeLast();
        if (it->isEmpty()) lists.erase(it);
    };
    for (qsizetype i = entries_.size() - 1; i >= unchanged; --i) {
        leave(byDay_, entries_[i].day);
        leave(byId_, entries_[i].id);
    }
    // Only now, since the loop above reads the keys from these entries.
    entries_.resize(unchanged);
    for (qsizetype i = unchanged; i < records.size(); ++i) {
        const Done &d = records[i];
        Entry e;
        e.id = d.id;
        // A record without a valid date counts as 1970 for anyBefore() and gets a day number
        // outside the range of valid dates, so no real day finds it.
        e.atMs = d.at.isValid() ? d.at.toMSecsSinceEpoch() : 0;
        e.day = d.at.isValid() ? cal_.date(d.at).toJulianDay() : std::numeric_limits<qint64>::min();
        entries_.append(e);
        byDay_[e.day].append(i);
        byId_[e.id].append(i);
    }
}

QList<qsizetype> HistoryIndex::onDay(const QDate &day) const { return byDay_.value(day.toJulianDay()); }

QList<qsizetype> HistoryIndex::withId(const QString &id) const { return byId_.value(id); }

// A record exactly at the cutoff doesn't count. The scan assumes no order in time.
bool HistoryIndex::anyBefore(const QDateTime &cutoff) const {
    const qint64 limit = cutoff.toMSecsSinceEpoch();
    for (const Entry &e : entries_)
        if (e.atMs < limit) return true;
    return false;
}

std::optional<QByteArray> HistoryIndex::json(const QList<Done> &records) {
    // Only the length is compared, so a record changed in place needs an update() before this
    // call.
    if (records.size() != entries_.size()) return std::nullopt;
    // Two brackets, then each text and a comma: two texts of 100 bytes reserve 204 and fill 203.
    qsizetype total = 2;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        Entry &e = entries_[i];
        // Empty means not encoded yet; an encoded object has at least its braces.
        if (e.json.isEmpty()) {
            const std::optional<QJsonObject> o = encodeDone(records[i]);
            if (!o) return std::nullopt;
            e.json = QJsonDocument(*o).toJson(QJsonDocument::Compact);
        }
        total += e.json.size() + 1;
    }
    QByteArray out;
    out.reserve(total);
    out.append('[');
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(entries_[i].json);
    }
    out.append(']');
    return out;
}
