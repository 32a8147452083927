#pragma once
// The names of the snapshot scenes, for the command line to check before
// anything starts.

#include <QString>

namespace Snapshot {
// Whether `scene` names a screen: one of the fixed names ("morning",
// "evening", "break"…), or a name of one of the families by its beginning
// ("spin…", "dashboard…", "settings…").
bool knownScene(const QString &scene);
// Every fixed name and family, for a usage line: "morning, review, …, spin…".
QString sceneList();
}  // namespace Snapshot
