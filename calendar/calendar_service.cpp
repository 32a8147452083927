/*
 * Turns the calendar settings into the folder store's configuration and builds the store, the
 * notifier and the bridge over them.
 */
#include "calendar/calendar_service.h"

#include "platform/notify/dbus_notifier.h"

#include <QDir>

namespace {
QStringList list(const DefaultsStore &prefs, const char *key) {
    QStringList out;
    // Blank entries are dropped and the rest cleaned, so "/a/b/" and "/a/b" compare equal later.
    for (const QString &s : prefs.stringList(QString::fromLatin1(key)).valueOr({}))
        if (!s.trimmed().isEmpty()) out.append(QDir::cleanPath(QDir::fromNativeSeparators(s.trimmed())));
    return out;
}
QString expandHome(QString path) {
    // "~bob/x" is left as it is.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path.replace(0, 1, QDir::homePath());
    return path;
}
}  // namespace

VdirConfig calendarConfig(const DefaultsStore &prefs, const QString &appDir) {
    VdirConfig config;
    QStringList folders = list(prefs, "calendarFolders");
    const QStringList synced = list(prefs, "calendarSyncedFolders");
    if (folders.isEmpty()) {
        const QString local = QDir(appDir).filePath(QStringLiteral("calendars"));
        QDir().mkpath(local);
        folders.append(local);
    }
    // Folders are matched before `~` is expanded, so one must be spelled alike in both settings to
    // count as synced.
    for (const QString &f : folders) config.roots.append(VdirRoot{expandHome(f), synced.contains(f)});
    config.ownAddresses = prefs.stringList(QStringLiteral("calendarEmails")).valueOr({});
    for (const QString &s : list(prefs, "calendarSubscriptions")) config.subscriptions.append(expandHome(s));
    return config;
}

namespace {
VdirConfig withTrim(VdirConfig config, HeapTrim *heap) {
    // The callback holds the bare pointer, so `heap` must outlive the store that may call it.
    if (heap) config.releaseMemory = [heap] { heap->release(); };
    return config;
}
}  // namespace

// Ding keeps references to the store and the notifier, and its destructor still calls the store,
// so it is the last member built and the first destroyed.
CalendarService::CalendarService(DefaultsStore &prefs, const QString &appDir, const Clock &clock, Scheduler &scheduler,
                                 HeapTrim *heap)
    : store_(std::make_unique<VdirCalStore>(withTrim(calendarConfig(prefs, appDir), heap))),
      notifier_(std::make_unique<DBusNotifier>()),
      ding_(std::make_unique<Ding>(*store_, prefs, clock, scheduler, *notifier_)) {}

CalendarService::~CalendarService() = default;
