/*
 * Turns Qt screen and application-state signals, and D-Bus signals from logind and the screen
 * savers, into the plain signals of one class. The constructor makes the subscriptions; after that
 * the private slots filter what arrives and let through only the end of sleep, the end of a screen
 * saver, an unlock and a session turned active. These pass through emitOnce, which drops quick
 * repeats with one timestamp per kind of event. Display changes and application activation are
 * passed on without that filter.
 */
#include "platform/sysevents/desktop_events.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
// Several desktops announce one unlock on more than one path or interface;
// repeats within this window are one event.
constexpr qint64 kRepeatMs = 1000;
}  // namespace

DesktopEvents::DesktopEvents(QGuiApplication *app, QObject *parent)
    : DesktopEvents(app, QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent) {}

DesktopEvents::DesktopEvents(QGuiApplication *app, QDBusConnection system, QDBusConnection session, QObject *parent)
    : QObject(parent) {
    if (app) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *s) {
            watchScreen(s);
            emit displaysChanged();
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this] { emit displaysChanged(); });
        // Screens already present send no screenAdded, so they are hooked up here.
        for (QScreen *s : QGuiApplication::screens()) watchScreen(s);
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this, was = app->applicationState()](Qt::ApplicationState st) mutable {
                    // Only the change into the active state counts. The remembered state starts
                    // from the current one, so a program already active when this is built gives
                    // no signal.
                    if (st == Qt::ApplicationActive && was != Qt::ApplicationActive) emit appActivated();
                    was = st;
                });
    }

    if (system.isConnected()) {
        logind_ = system.connect(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                 this, SLOT(onPrepareForSleep(bool)));
        // Our own session, for its Unlock signal and its Active property.
        auto ask = QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                                  QStringLiteral("org.freedesktop.login1.Manager"),
                                                  QStringLiteral("GetSessionByPID"));
        ask << quint32(::getpid());
        // This holds up the constructor for at most 500 ms. On an error or timeout sessionPath_
        // stays empty and the session's own signals go unwatched, while PrepareForSleep stays
        // connected.
        QDBusReply<QDBusObjectPath> r = system.call(ask, QDBus::Block, 500);
        if (r.isValid()) {
            sessionPath_ = r.value().path();
            system.connect(kLogin1, sessionPath_, QStringLiteral("org.freedesktop.login1.Session"),
                           QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
            system.connect(kLogin1, sessionPath_, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
        }
    }
    if (session.isConnected()) {
        // Any sender, any path: KDE, GNOME, Xfce and others differ in both.
        const bool fd = session.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                                        QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
        const bool gnome = session.connect(QString(), QString(), QStringLiteral("org.gnome.ScreenSaver"),
                                           QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
        screenSaver_ = fd || gnome;
    }
}

void DesktopEvents::watchScreen(QScreen *s) {
    // Qt drops this connection when the screen is destroyed, so a removed display needs no
    // cleanup.
    connect(s, &QScreen::geometryChanged, this, [this] { emit displaysChanged(); });
}

void DesktopEvents::emitOnce(void (DesktopEvents::*sig)(), QDateTime &last) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The window counts from the last event let through, not from the last one seen: of signals at
    // 0, 600 and 1200 ms, the second is dropped and the third is emitted.
    if (last.isValid() && last.msecsTo(now) < kRepeatMs) return;
    last = now;
    emit(this->*sig)();
}

void DesktopEvents::onPrepareForSleep(bool starting) {
    // logind sends true before the sleep and false after it.
    if (!starting) emitOnce(&DesktopEvents::woke, lastWake_);
}

void DesktopEvents::onScreenSaverActive(bool active) {
    if (!active) emitOnce(&DesktopEvents::screenUnlocked, lastUnlock_);
}

// Shares lastUnlock_ with the screen-saver slot, so an unlock that both report within the window
// gives one signal.
void DesktopEvents::onSessionUnlock() { emitOnce(&DesktopEvents::screenUnlocked, lastUnlock_); }

void DesktopEvents::onSessionProperties(const QString &iface, const QVariantMap &changed, const QStringList &) {
    // PropertiesChanged covers whichever interface of the object changed and names it in its first
    // argument.
    if (iface != QLatin1String("org.freedesktop.login1.Session")) return;
    const auto it = changed.constFind(QStringLiteral("Active"));
    if (it != changed.constEnd() && it->toBool()) emitOnce(&DesktopEvents::sessionActivated, lastActive_);
}
