/*
 * Turns a room's statistics into the finished texts and colours of one row: row() copies the name,
 * stops there for a room with no visits, and otherwise fills the rest through messBadge(),
 * visitLength() and agoText().
 */
#include "workspace/house_view_rows.h"

#include "brief/ago.h"
#include "kit/theme.h"

#include <cmath>

namespace HouseRows {

std::optional<Badge> messBadge(const std::optional<qint64> &mess) {
    if (!mess) return std::nullopt;
    switch (*mess) {
        case 1:
            return Badge{QStringLiteral("✨ Spotless"), WFTheme::mint};
        case 2:
            return Badge{QStringLiteral("👌 Normal"), WFTheme::amber};
        case 3:
            return Badge{QStringLiteral("🔥 Rough"), WFTheme::coral};
        default:
            return std::nullopt;
    }
}

QString visitLength(const std::optional<double> &avgMins) {
    // A mean of 12.5 gives "13m". Infinity and NaN must be caught here, because casting them to an
    // integer below is undefined.
    if (!avgMins || !std::isfinite(*avgMins)) return QStringLiteral("–");
    return QString::number(static_cast<qint64>(std::round(*avgMins))) + QLatin1Char('m');
}

Row row(const Brain::RoomStat &room, const QDateTime &now, const Cal &cal) {
    Row r;
    r.id = room.id;
    r.title = room.title;
    r.unvisited = room.times == 0;
    if (r.unvisited) return r;
    r.badge = messBadge(room.mess);
    r.length = visitLength(room.avgMins);
    if (room.lastDone) r.ago = agoText(room.lastDone, now, cal);
    return r;
}

}  // namespace HouseRows
