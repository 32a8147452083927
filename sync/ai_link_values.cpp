/*
 * Numbers are tested as doubles for type and NaN, and cast only once bounded. The functions hold
 * no state, and both the mailbox and the sync link call them.
 */
#include "sync/ai_link_values.h"

#include "sync/mission_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AiLinkValues {

qint64 minutes(const QJsonValue &v) {
    if (!v.isDouble()) return 25;
    const double d = v.toDouble();
    // Infinities go to the nearer bound, 90 or 5; only NaN takes 25.
    if (!std::isfinite(d)) return std::isnan(d) ? 25 : (d > 0 ? 90 : 5);
    return qint64(std::clamp(std::trunc(d), 5.0, 90.0));
}

std::optional<qint64> wholeNumber(const QJsonValue &v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (std::isnan(d)) return std::nullopt;
    // 2^63 as a double: every double below it converts exactly.
    constexpr double top = 9223372036854775808.0;
    if (d >= top) return std::numeric_limits<qint64>::max();
    if (d < -top) return std::numeric_limits<qint64>::min();
    // An integer held exactly, such as 9007199254740993, comes back without the rounding in d; 7.9
    // has no integer form, so the fallback 7 is returned.
    return v.toInteger(qint64(std::trunc(d)));
}

qint64 reportedMinutes(const std::optional<double> &mins) {
    if (!mins || !std::isfinite(*mins)) return 25;
    return qint64(std::clamp(std::round(*mins), -1e6, 1e6));
}

QString lockoutCategory(const Catalog &catalog) {
    return MissionRules::preferredCategory(
        catalog, {QStringLiteral("outdoors"), QStringLiteral("movement-light"), QStringLiteral("rest")});
}

}  // namespace AiLinkValues
