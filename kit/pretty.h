#pragma once
// Display title of a category key: hyphens to spaces, each word capitalised
// ("outdoor-chore" gives "Outdoor Chore").

#include <QString>
#include <QStringList>

inline QString pretty(const QString &key) {
    QString s = key;
    s.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = s.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}
