#pragma once
// Reading the numbers the user's AI sends (mailbox replies and sync links):
// every value is checked as a double before it becomes a whole number, so an
// outsized or non-finite one takes the default instead of an undefined cast.

#include "engine/records.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace AiLinkValues {

// A break length: a number with its fraction dropped, clamped to 5…90;
// 25 when missing, not a number or not finite.
qint64 minutes(const QJsonValue &v);
// A signed 64-bit whole number (the fraction dropped, clamped to the range);
// nothing when missing, not a number or NaN.
std::optional<qint64> wholeNumber(const QJsonValue &v);
// A history record's minutes for the worker: rounded, halves away from zero;
// 25 when absent or not finite, clamped to ±1,000,000.
qint64 reportedMinutes(const std::optional<double> &mins);
// The category of a lockout: the first of outdoors, movement-light, rest the
// catalog has a rule for, else outdoors.
QString lockoutCategory(const Catalog &catalog);

}  // namespace AiLinkValues
