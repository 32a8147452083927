/*
 * Finds the desktop entry for a MIME type by matching it against association lists and installed
 * applications. The environment's folders give both the list files to read and the places to scan.
 * A lookup builds the table of installed entries first, since an id named in a list counts only if
 * it is in that table, then parses the lists and tries one type after another. Order decides
 * throughout: the first match in folder, list and type order wins.
 */
#include "platform/opener/default_apps.h"

#include "platform/opener/key_file.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString kEntryGroup = QStringLiteral("Desktop Entry");

// Relative paths are dropped, so "/a:b:/c" gives /a and /c. A variable that is unset, empty or
// holds only relative paths gives the fallback.
QStringList paths(const QByteArray &variable, const QString &fallback) {
    QStringList out;
    for (const QString &p : qEnvironmentVariable(variable.constData()).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(p)) out << p;
    return out.isEmpty() ? fallback.split(u':') : out;
}

struct Entry {
    QString path;
    QStringList mimeTypes;
};

// The installed entries by id, and their ids in the order of the data folders.
struct Installed {
    QHash<QString, Entry> byId;
    // Kept beside the hash, whose iteration order is unspecified, so that the search by MimeType
    // meets earlier folders first.
    QStringList order;
};

Installed installed(const QStringList &dataFolders) {
    Installed out;
    QSet<QString> seen;  // a hidden entry hides the same id in the folders after it
    for (const QString &folder : dataFolders) {
        const QDir apps(QDir(folder).filePath(QStringLiteral("applications")));
        if (!apps.exists()) continue;
        QStringList files;
        QDirIterator it(apps.path(), {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        // Directory iteration promises no order; sorting keeps the choice between two entries of
        // one folder the same from run to run.
        std::sort(files.begin(), files.end());
        for (const QString &file : files) {
            // A file in a subfolder carries the folder in its id: applications/kde/foo.desktop
            // becomes kde-foo.desktop.
            const QString id = apps.relativeFilePath(file).replace(u'/', u'-');
            if (seen.contains(id)) continue;
            // Marked before the checks below, so an entry without Exec or of another Type also
            // blocks its id in later folders.
            seen.insert(id);
            const auto main = KeyFile::read(file).value(kEntryGroup);
            if (main.value(QStringLiteral("Type")) != QStringLiteral("Application") ||
                main.value(QStringLiteral("Exec")).isEmpty() || main.value(QStringLiteral("Hidden")) == u"true")
                continue;
            out.byId.insert(id, {file, KeyFile::list(main.value(QStringLiteral("MimeType")))});
            out.order << id;
        }
    }
    return out;
}

// The application for `mimeType` by the association lists, then by what the
// applications say they take.
std::optional<QString> entryIn(const Installed &apps, const QList<KeyGroups> &lists, const QString &mimeType) {
    QStringList added;
    QSet<QString> removed;
    for (const KeyGroups &groups : lists) {
        // A default returns at once, before removals are looked at, so a "Removed Associations"
        // group doesn't cancel it, even one in an earlier list.
        for (const QString &id : KeyFile::list(groups.value(QStringLiteral("Default Applications")).value(mimeType)))
            if (apps.byId.contains(id)) return apps.byId[id].path;
        added += KeyFile::list(groups.value(QStringLiteral("Added Associations")).value(mimeType));
        for (const QString &id : KeyFile::list(groups.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    // Removals from all the lists have been gathered by now, so one in a later list also cancels
    // an addition made in an earlier one.
    for (const QString &id : added)
        if (apps.byId.contains(id) && !removed.contains(id)) return apps.byId[id].path;
    for (const QString &id : apps.order)
        if (!removed.contains(id) && apps.byId[id].mimeTypes.contains(mimeType)) return apps.byId[id].path;
    return std::nullopt;
}
}  // namespace

DefaultApps::Folders DefaultApps::Folders::fromEnvironment() {
    const QString home = QDir::homePath();
    Folders f;
    // The user's folder goes before the system's, which lets the user's lists and entries win.
    f.config = paths("XDG_CONFIG_HOME", home + QStringLiteral("/.config")) +
               paths("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    f.data = paths("XDG_DATA_HOME", home + QStringLiteral("/.local/share")) +
             paths("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        f.desktops << d.toLower();
    return f;
}

QStringList DefaultApps::listFiles() const {
    QStringList files;
    auto add = [&](const QString &folder) {
        for (const QString &desktop : f_.desktops) files << QDir(folder).filePath(desktop + "-mimeapps.list");
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    };
    // With the desktop "gnome" and the config folder /a, the first two files are
    // /a/gnome-mimeapps.list and /a/mimeapps.list; the data folders' lists follow all the config
    // ones.
    for (const QString &folder : f_.config) add(folder);
    for (const QString &folder : f_.data) add(QDir(folder).filePath(QStringLiteral("applications")));
    return files;
}

std::optional<QString> DefaultApps::entryFor(const QString &mimeType) const {
    return entryFor(QStringList{mimeType});
}

std::optional<QString> DefaultApps::entryFor(const QStringList &mimeTypes) const {
    // The applications and the lists are read once for all the types.
    const Installed apps = installed(f_.data);
    QList<KeyGroups> lists;
    for (const QString &file : listFiles()) lists << KeyFile::read(file);
    // A type is tried in full before the next: a mere MimeType match for the first beats an
    // explicit default for the second.
    for (const QString &mimeType : mimeTypes)
        if (auto entry = entryIn(apps, lists, mimeType)) return entry;
    return std::nullopt;
}
