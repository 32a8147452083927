#include "calendar/calendar_names.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The last `n` parts of a folder's path (all of them when it has fewer).
QString pathEnd(const QString &path, qsizetype n) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.mid(std::max<qsizetype>(0, parts.size() - n)).join(u'/');
}

QString named(const QString &title, const QString &label) { return title + QStringLiteral(" (") + label + u')'; }

// The names of the calendars of one title, in their order: the title with
// what tells them apart, their accounts' names, else ever more of the end of
// their folders' paths, the first that gives names all different and none in
// `taken`. Where even a whole path gives a taken name, it is numbered.
QStringList apart(const QString &title, const QList<CalCollection> &same, const QHash<QString, QString> &accounts,
                  const QSet<QString> &taken) {
    const auto namesOf = [&](const QStringList &labels) {
        QStringList names;
        for (const QString &label : labels) names << named(title, label);
        return names;
    };
    const auto fit = [&](const QStringList &labels) {
        const QStringList names = namesOf(labels);
        return !labels.contains(QString()) && QSet<QString>(names.begin(), names.end()).size() == names.size() &&
               std::none_of(names.begin(), names.end(), [&](const QString &n) { return taken.contains(n); });
    };
    QStringList labels;
    for (const CalCollection &c : same) labels << accounts.value(c.sourceId);
    if (fit(labels)) return namesOf(labels);
    qsizetype longest = 1;
    for (const CalCollection &c : same) longest = std::max(longest, c.id.split(u'/', Qt::SkipEmptyParts).size());
    for (qsizetype n = 1;; ++n) {
        labels.clear();
        for (const CalCollection &c : same) labels << pathEnd(c.id, n);
        if (fit(labels)) return namesOf(labels);
        if (n >= longest) break;
    }
    QStringList names = namesOf(labels);
    QSet<QString> used = taken;
    for (QString &name : names) {
        const QString whole = name;
        for (int k = 2; used.contains(name); ++k) name = named(whole, QString::number(k));
        used.insert(name);
    }
    return names;
}

}  // namespace

QHash<QString, QString> calendarNames(const QList<CalCollection> &calendars, const QList<CalSource> &sources) {
    QHash<QString, QString> accounts;
    for (const CalSource &s : sources) accounts.insert(s.id, s.title);
    // In the order of their titles, and within one title of their ids, so
    // the names do not hang on the order the calendars come in.
    QMap<QString, QList<CalCollection>> byTitle;
    for (const CalCollection &c : calendars) byTitle[c.title].append(c);
    // No name made up is a calendar's own title, nor another's name.
    QSet<QString> taken(byTitle.keyBegin(), byTitle.keyEnd());
    QHash<QString, QString> names;
    for (auto it = byTitle.begin(); it != byTitle.end(); ++it) {
        QList<CalCollection> &same = *it;
        if (same.size() == 1) {
            names.insert(same.first().id, same.first().title);
            continue;
        }
        std::sort(same.begin(), same.end(), [](const CalCollection &a, const CalCollection &b) { return a.id < b.id; });
        const QStringList made = apart(it.key(), same, accounts, taken);
        for (qsizetype i = 0; i < same.size(); ++i) {
            names.insert(same[i].id, made[i]);
            taken.insert(made[i]);
        }
    }
    return names;
}
