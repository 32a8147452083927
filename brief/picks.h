#pragma once

#include "engine/cal.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The daily picks of the briefs: the bold spans under "## " sections, which the
// context file lists as "alreadyUsed" so the user's AI does not repeat them.
namespace Brief {

struct Pick {
    QString heading;
    QString pick;
    bool operator==(const Pick &) const = default;
};

// The picks of one brief, in the order found: bold spans of 2 to 80 characters
// with a letter, not starting with a number and without a degree sign, under a
// non-empty "## " heading, trimmed of white space and punctuation.
QList<Pick> picks(const QString &markdown);

// The picks of the brief files ("briefing-<day>.md", "briefing-evening-<day>.md")
// of the folder dated within `days` days before `now`, newest brief first
// (same day: names in descending order), by heading: at most 40 a heading, no two
// that differ only in letter case. Unreadable files and names without a date add
// nothing; a file larger than a brief may be (FileLimits::briefBytes) is not read,
// and its name is added to `tooLarge` when given.
QMap<QString, QStringList> alreadyUsed(const QString &folder, int days, const QDateTime &now,
                                       const Cal &cal = Cal::current(), QStringList *tooLarge = nullptr);

}  // namespace Brief
