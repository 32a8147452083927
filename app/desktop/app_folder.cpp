/*
 * Settles which folder holds the program's data and fills a new one from an older installation's.
 * One function gathers the paths into a plan; the other acts on it, changing the disk and the
 * defaults store.
 */
#include "app/desktop/app_folder.h"

#include "app/desktop/launch.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void copyTree(const QString &from, const QString &to) {
    SafeFiles::makePrivateFolder(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir src(from);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path below the source is kept: /d/Wrenfield-Friends/a/b.json goes to
        // /d/Wrenfield/a/b.json.
        const QString target = QDir(to).filePath(src.relativeFilePath(path));
        const QFileInfo fi = it.fileInfo();
        // isDir() follows links, so a link to a folder needs the second test; it then fails
        // isFile() too and is left out.
        if (fi.isDir() && !fi.isSymLink())
            QDir().mkpath(target);
        else if (fi.isFile())
            SafeFiles::copyRegularFile(path, target);  // only a regular file, read without blocking
    }
}

}  // namespace

AppFolderPlan userAppFolderPlan(const std::optional<QString> &sandbox) {
    AppFolderPlan p;
    p.sandbox = sandbox;
    p.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    p.legacySuitePath = defaultsSuitePath(kLegacySuite);
    return p;
}

QString prepareAppFolder(const AppFolderPlan &plan, DefaultsStore &prefs) {
    // A sandbox returns before the legacy step, so it neither receives old files nor changes
    // `prefs`.
    if (plan.sandbox) {
        const QString dir = QFileInfo(*plan.sandbox).absoluteFilePath();
        SafeFiles::makePrivateFolder(dir);
        return QDir::cleanPath(dir);
    }
    const QString dir = QDir(plan.dataHome).filePath(QStringLiteral("Wrenfield"));
    const QString legacy = QDir(plan.dataHome).filePath(QStringLiteral("Wrenfield-Friends"));
    // Tested before anything makes `dir`: created first, it would exist and the legacy copy would
    // never run.
    if (!QFileInfo::exists(dir) && QFileInfo(legacy).isDir()) {
        copyTree(legacy, dir);
        if (auto old = JsonFileDefaults::readExisting(plan.legacySuitePath)) {
            for (const QString &k : old->keys())
                if (!prefs.contains(k))
                    if (auto v = old->value(k)) prefs.setValue(k, *v);
        }
    }
    SafeFiles::makePrivateFolder(dir);
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}
