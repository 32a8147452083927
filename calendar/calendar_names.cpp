#include "calendar/calendar_names.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The last `n` parts of a folder's path (all of them when it has fewer).
QString pathEnd(const QString &path, qsizetype n) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.mid(std::max<qsizetype>(0, parts.size() - n)).join(u'/');
}

bool allDifferent(const QStringList &labels) {
    return QSet<QString>(labels.begin(), labels.end()).size() == labels.size();
}

// What tells the calendars of one title apart, in their order.
QStringList apart(const QList<CalCollection> &same, const QHash<QString, QString> &accounts) {
    QStringList labels;
    for (const CalCollection &c : same) labels << accounts.value(c.sourceId);
    if (!labels.contains(QString()) && allDifferent(labels)) return labels;
    qsizetype longest = 1;
    for (const CalCollection &c : same) longest = std::max(longest, c.id.split(u'/', Qt::SkipEmptyParts).size());
    for (qsizetype n = 1;; ++n) {
        labels.clear();
        for (const CalCollection &c : same) labels << pathEnd(c.id, n);
        if (n >= longest || allDifferent(labels)) return labels;
    }
}

}  // namespace

QHash<QString, QString> calendarNames(const QList<CalCollection> &calendars, const QList<CalSource> &sources) {
    QHash<QString, QString> accounts;
    for (const CalSource &s : sources) accounts.insert(s.id, s.title);
    QHash<QString, QList<CalCollection>> byTitle;
    for (const CalCollection &c : calendars) byTitle[c.title].append(c);
    QHash<QString, QString> names;
    for (const QList<CalCollection> &same : byTitle) {
        if (same.size() == 1) {
            names.insert(same.first().id, same.first().title);
            continue;
        }
        const QStringList labels = apart(same, accounts);
        for (qsizetype i = 0; i < same.size(); ++i)
            names.insert(same[i].id, same[i].title + QStringLiteral(" (") + labels[i] + u')');
    }
    return names;
}
