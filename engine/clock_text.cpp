/*
 * Prints clock times in a locale's short style without seconds. The format is copied field by
 * field, and the copy is cut back to the end of the last kept field when a seconds field turns up.
 * The sun window uses the same clock text, after its hours have become instants read in the
 * calendar's zone.
 */
#include "engine/clock_text.h"

#include <cmath>

namespace {

bool isSecondsField(QChar c) { return c == u's' || c == u'z'; }

}  // namespace

QString timeFormatWithoutSeconds(const QString &format) {
    QString out;
    // Where the text copied since the last field began: a seconds field drops it
    // (the separator before it) with itself.
    qsizetype sinceField = 0;
    bool quoted = false;
    bool droppedLeading = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || !c.isLetter()) {
            // A separator right after a leading seconds field goes with it.
            if (!(droppedLeading && !quoted && !c.isLetter())) out += c;
            continue;
        }
        droppedLeading = false;
        qsizetype end = i;
        while (end < format.size() && format.at(end) == c) ++end;
        if (isSecondsField(c)) {
            droppedLeading = sinceField == 0;
            // For "h:mm:ss AP" the copy stands at "h:mm:" with sinceField at 4, so it shrinks to
            // "h:mm" and " AP" follows.
            out.truncate(sinceField);
        } else {
            out += format.mid(i, end - i);
            sinceField = out.size();
        }
        // The loop's own increment then lands on the first character after the field.
        i = end - 1;
    }
    return out.trimmed();
}

QString shortClockTime(const QTime &t, const QLocale &locale) {
    return locale.toString(t, timeFormatWithoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

QString sunWindowText(const Engine::SunTimes &sun, const QDateTime &startOfDay, const Cal &cal,
                      const QLocale &locale) {
    auto at = [&](double hours) {
        // Rounds to the nearest second: 7.2 hours become 25920 s.
        const QDateTime instant = startOfDay.addSecs(qint64(std::llround(hours * 3600)));
        return shortClockTime(cal.local(instant).time(), locale);
    };
    return QStringLiteral("\u2600 ") + at(sun.rise) + QStringLiteral("\u2013") + at(sun.set);
}
