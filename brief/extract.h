#pragma once

#include <QString>

#include <optional>

namespace Brief {

// The brief in what the brief script printed: fence lines (any line that,
// trimmed of spaces and tabs, begins with three backquotes) dropped, from the
// first line beginning with "# " on, trimmed, with one final line break;
// nothing when there is no such line or the brief has 40 characters or fewer.
std::optional<QString> extract(QString output);

}  // namespace Brief
