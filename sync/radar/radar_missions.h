#pragma once
// Tonight's ideas for the evening and day-off screens and the evening push to the phone.
// While a phone mission is live the list holds phone missions only: by bucket (people,
// messages, inner, house, run, bike, the rest), newer first within one, with their
// cleaned titles and details. While none is live the list comes from the reset-day ideas:
// each idea that starts with a pictograph and a space shows that pictograph and the rest
// as its title; any other idea shows whole under a tree. Pure functions.

#include "ports/relay_client.h"
#include "sync/wire_records.h"

#include <QDateTime>

#include <QList>
#include <QStringList>
#include <QStringView>

namespace Radar {
// At most `limit` missions (none for a limit of zero or less): the phone missions live at
// `now`, else the first ideas in their order, with the ids "reset-0", "reset-1"…
QList<RadarMission> buildRadarMissions(const QList<SyncAudible> &audibles, const QDateTime &now,
                                       const QStringList &resetIdeas, int limit);
// The same with no phone missions: the reset-day ideas.
inline QList<RadarMission> buildRadarMissions(const QStringList &resetIdeas, int limit) {
    return buildRadarMissions({}, QDateTime(), resetIdeas, limit);
}
// True when the text's first Unicode scalar is an extended pictograph (an emoji that is not
// also a digit, "#" or "*").
bool startsWithPictograph(QStringView text);

inline const QString kIdeaEmoji = QStringLiteral("\U0001F332");  // evergreen tree
}  // namespace Radar
