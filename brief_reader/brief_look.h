#pragma once
// Small pure pieces of the brief card's look: the section symbol chosen by the heading's
// keywords, and the dateline.

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace BriefLook {
// The symbol name for a section heading: the first keyword group found anywhere in the
// lowered heading, "sparkle" when none is.
QString sectionSymbol(const QString &heading);
// The dateline for `local` (a local date and time) in `locale`: "EEE, MMM d" upper-cased in the
// compact variant; otherwise "EEEE, MMMM d" upper-cased, " · " and the edition label as given.
QString dateline(const QDateTime &local, const QLocale &locale, bool compact, const QString &editionLabel);
}  // namespace BriefLook
