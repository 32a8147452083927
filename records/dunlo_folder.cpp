/*
 * Picks the companion app's folder path without checking that it exists or creating it.
 */
#include "records/dunlo_folder.h"

#include <QDir>

std::optional<QString> resolveDunloDir(bool allowed, std::optional<QString> given, const QString &homeDir) {
    // False wins even over a given folder.
    if (!allowed) return std::nullopt;
    if (given) return given;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome)) return dataHome + QStringLiteral("/Dunlo");
    if (homeDir.isEmpty()) return std::nullopt;
    return homeDir + QStringLiteral("/.local/share/Dunlo");
}
