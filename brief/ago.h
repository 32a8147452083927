#pragma once

#include "engine/cal.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How long ago a day was, as the workspace and the context file show it: the
// calendar days from the start of that date's day to the start of today;
// "today" when that is 0 or there is no date, else the number and "d" ("3d").
QString agoText(const std::optional<QDateTime> &date, const QDateTime &now, const Cal &cal);
