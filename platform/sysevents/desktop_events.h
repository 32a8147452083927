#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>

class QGuiApplication;
class QScreen;

// Watches the desktop for the moments after which full-screen windows must be
// rebuilt or the relay asked for news: displays added, removed or resized,
// wake from sleep (logind), the session becoming active again, the screen
// unlocked (the screen-saver service or logind), and the program activated.
// A bus that is not there is simply not watched.
class DesktopEvents : public QObject {
    Q_OBJECT
public:
    // The two buses are parameters so a test can stand a private session bus
    // in for the system bus.
    DesktopEvents(QGuiApplication *app, QDBusConnection systemBus, QDBusConnection sessionBus,
                  QObject *parent = nullptr);
    // The real buses.
    explicit DesktopEvents(QGuiApplication *app, QObject *parent = nullptr);

    bool watchingLogind() const { return logind_; }
    bool watchingScreenSaver() const { return screenSaver_; }
    QString sessionPath() const { return sessionPath_; }

signals:
    void displaysChanged();
    void woke();
    void sessionActivated();
    void screenUnlocked();
    void appActivated();

private slots:
    void onPrepareForSleep(bool starting);
    void onScreenSaverActive(bool active);
    void onSessionUnlock();
    void onSessionProperties(const QString &iface, const QVariantMap &changed, const QStringList &);

private:
    void watchScreen(QScreen *s);
    void emitOnce(void (DesktopEvents::*sig)(), QDateTime &last);

    bool logind_ = false;
    bool screenSaver_ = false;
    QString sessionPath_;
    QDateTime lastUnlock_, lastWake_, lastActive_;
};
