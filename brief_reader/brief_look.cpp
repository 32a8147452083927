/*
 * Picks a section's symbol by substring search and formats the dateline, both from their arguments
 * alone.
 */
#include "brief_reader/brief_look.h"

#include <QStringList>

namespace BriefLook {
QString sectionSymbol(const QString &heading) {
    struct Group {
        QStringList keywords;
        QString symbol;
    };
    // The order of the groups settles ties: "Today's Weather" matches the first two and gets
    // sun.max.fill. Keywords must be lower case, since the heading is lowered before the search,
    // and they match inside words too, so "Already" counts as "read".
    static const QList<Group> groups = {
        {{"weather", "sun", "light", "sky"}, "sun.max.fill"},
        {{"calendar", "schedule", "today", "tomorrow"}, "calendar"},
        {{"house", "home", "room"}, "house.fill"},
        {{"word", "quote", "read", "pick"}, "book.closed.fill"},
        {{"goal", "nudge", "focus", "yesterday"}, "target"},
    };
    const QString lowered = heading.toLower();
    for (const Group &g : groups)
        for (const QString &k : g.keywords)
            if (lowered.contains(k)) return g.symbol;
    return QStringLiteral("sparkle");
}

QString dateline(const QDateTime &local, const QLocale &locale, bool compact, const QString &editionLabel) {
    if (compact) return locale.toString(local, QStringLiteral("ddd, MMM d")).toUpper();
    return locale.toString(local, QStringLiteral("dddd, MMMM d")).toUpper() + QStringLiteral(" \u00b7 ") + editionLabel;
}
}  // namespace BriefLook
