#pragma once
// The phone's missions on the wheel and the radar: how a mission is sorted,
// named and drawn, and the coarse bucket word of a catalog activity. Pure.

#include "ports/relay_client.h"
#include "engine/records.h"
#include "sync/wire_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace MissionRules {

enum class AudibleClass { strength, outdoor, other };

AudibleClass classifyAudible(const SyncAudible &a);
// The bucket word sent with a break on this activity, if any.
std::optional<QString> bucket(const Activity &a);
// The first candidate the catalog has a category rule for, else the first one
// ("outdoors" with none).
QString preferredCategory(const Catalog &catalog, const QStringList &candidates);
// The companion map game's words taken out of a text.
QString sanitizeFirewallTerms(const QString &text);
QString humanizeHeadline(const SyncAudible &a, const QString &fallback);
QString humanizeDetail(const SyncAudible &a, const QString &fallback);
// The trimmed emoji, or the default for an empty one or the game's markers.
QString sanitizeEmoji(const QString &emoji, const QString &defaultEmoji);
// The live strength and outdoor missions as wheel activities, in order.
QList<Activity> mapAudiblesToActivities(const QList<SyncAudible> &audibles, const Catalog &catalog,
                                        const QDateTime &now);
}  // namespace MissionRules
