/*
 * Turns the first reset-day ideas into missions, taking a leading pictograph off an idea's title
 * to be its emoji.
 */
#include "sync/radar/radar_missions.h"

#include <unicode/uchar.h>

namespace Radar {
bool startsWithPictograph(QStringView text) {
    if (text.isEmpty()) return false;
    // A pictograph beyond U+FFFF takes two UTF-16 units, so a surrogate pair is joined before the
    // lookup.
    char32_t c = text[0].unicode();
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        c = QChar::surrogateToUcs4(text[0], text[1]);
    return u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

QList<RadarMission> buildRadarMissions(const QStringList &resetIdeas, int limit) {
    QList<RadarMission> out;
    const qsizetype count = qMin<qsizetype>(qMax(0, limit), resetIdeas.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString t = resetIdeas[i].trimmed();
        RadarMission m;
        m.id = QStringLiteral("reset-") + QString::number(i);
        m.emoji = kIdeaEmoji;
        m.title = t;
        const qsizetype space = t.indexOf(u' ');
        // "🚲 Ride out" gives 🚲 and "Ride out"; "Ride out" fails the pictograph test on "Ride" and
        // keeps its whole title.
        if (space >= 0) {
            const QString head = t.left(space);
            if (startsWithPictograph(head)) {
                m.emoji = head;
                m.title = t.mid(space + 1).trimmed();
            }
        }
        out.append(m);
    }
    return out;
}
}  // namespace Radar
