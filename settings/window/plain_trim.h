#pragma once

#include <QString>

// The text without leading and trailing spaces and tabs; line breaks and other
// white space stay (QString::trimmed() would take them too).
inline QString trimSpacesAndTabs(const QString &s) {
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype from = 0, to = s.size();
    while (from < to && blank(s[from])) ++from;
    while (to > from && blank(s[to - 1])) --to;
    return s.mid(from, to - from);
}
