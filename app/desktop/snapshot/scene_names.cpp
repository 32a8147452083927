/*
 * Holds the one list of scene names, used both to check a name and to print the choices, so a name
 * added to either array is accepted and listed at once.
 */
#include "app/desktop/snapshot/scene_names.h"

#include <QStringList>

namespace {
const char *const kFixed[] = {"morning", "review",  "preview", "pick",  "break", "done", "done-chore",
                              "dayoff-reset", "dayoff-capacity", "evening", "house", "welcome", "warning"};
const char *const kFamilies[] = {"spin", "dashboard", "settings"};
}  // namespace

namespace Snapshot {
bool knownScene(const QString &scene) {
    for (const char *name : kFixed)
        if (scene == QLatin1String(name)) return true;
    // Only the beginning counts here: "spin-xyz" passes, while "morning2" matches no fixed name
    // and fails.
    for (const char *family : kFamilies)
        if (scene.startsWith(QLatin1String(family))) return true;
    return false;
}

QString sceneList() {
    QStringList names;
    for (const char *name : kFixed) names << QLatin1String(name);
    for (const char *family : kFamilies) names << QLatin1String(family) + QStringLiteral("…");
    return names.join(QStringLiteral(", "));
}
}  // namespace Snapshot
