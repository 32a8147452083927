#pragma once

#include <QString>
#include <optional>

// The companion app's data folder, shared by the agent watcher (its override
// file) and the relay client (its database): the one given, else
// $XDG_DATA_HOME/Dunlo, else <homeDir>/.local/share/Dunlo; nothing without
// the fallback or a home.
std::optional<QString> resolveDunloDir(bool allowed, std::optional<QString> given, const QString &homeDir);
