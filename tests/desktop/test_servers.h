#pragma once

// Private display and bus servers for the desktop tests: a dbus-daemon of our
// own (on a configuration of its own, activating nothing of the machine) and an
// Xvfb, each started in its own process group and killed with it, so a test
// needs nothing running beforehand and leaves nothing behind.

#include "support/private_bus_config.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

// Runs the event loop until `p` holds or `ms` have passed; whether it held.
template <class Pred>
bool waitFor(Pred p, int ms = 3000) {
    // True once `p` held: asked again, a state the program passes through
    // (windows made again after a second screen change) could read false.
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (p()) return true;
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class OwnProcess {
public:
    ~OwnProcess() { stop(); }
    void start(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
        p_.setProcessEnvironment(env);
        p_.setChildProcessModifier([] { ::setpgid(0, 0); });
        p_.start(program, args);
        p_.waitForStarted(5000);
    }
    void stop() {
        if (p_.state() == QProcess::NotRunning) return;
        const qint64 pid = p_.processId();
        if (pid > 0) ::kill(-pid_t(pid), SIGTERM);
        if (!p_.waitForFinished(3000) && pid > 0) {
            ::kill(-pid_t(pid), SIGKILL);
            p_.waitForFinished(2000);
        }
    }
    QProcess &process() { return p_; }
    // Reads stdout until a full line arrives or the time is up.
    QByteArray readLine(int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine() && t.elapsed() < timeoutMs) p_.waitForReadyRead(100);
        return p_.readLine().trimmed();
    }

private:
    QProcess p_;
};

// A session bus of our own; address() is its DBUS_SESSION_BUS_ADDRESS.
class PrivateBus {
public:
    bool start() {
        const QStringList args = config_.daemonArgs();
        if (args.isEmpty()) return false;
        d_.start(QStringLiteral("dbus-daemon"), args);
        address_ = QString::fromUtf8(d_.readLine());
        return !address_.isEmpty();
    }
    QString address() const { return address_; }
    // The one folder the bus activates services from (empty unless a test writes one).
    QString servicesDir() const { return config_.servicesDir(); }

private:
    PrivateBusConfig config_;
    OwnProcess d_;
    QString address_;
};

// An X server of our own; display() is its DISPLAY (":N").
class PrivateX {
public:
    bool start(const QString &geometry = QStringLiteral("1280x800x24")) {
        x_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        const QByteArray n = x_.readLine(10000);
        if (n.isEmpty()) return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(n);
        return true;
    }
    QString display() const { return display_; }
    // Ends the server, as a session that ends takes the display away.
    void stop() { x_.stop(); }
    // Runs a helper (xrandr, xdotool) against this display; true on exit 0.
    bool run(const QString &program, const QStringList &args) const {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    OwnProcess x_;
    QString display_;
};
