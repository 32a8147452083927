#pragma once
// The configuration of a session bus a test starts: a dbus-daemon on it listens
// on a socket in a temporary folder of its own and activates only the services
// of that folder's "services" subfolder, which stays empty unless the test puts
// a service file there. The machine's session.conf would read the system's
// service folders too and start whatever notifier or keyring is installed.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateBusConfig {
public:
    // The dbus-daemon arguments for a bus on this configuration that stays in
    // the foreground and prints its address on stdout; empty when the
    // configuration could not be written.
    QStringList daemonArgs() {
        if (!dir_.isValid() || !QDir().mkpath(servicesDir())) return {};
        QFile f(dir_.filePath(QStringLiteral("bus.conf")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        const QString folder = dir_.path().toHtmlEscaped();
        const QByteArray text = QStringLiteral(
                                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig>\n"
                                    "  <type>session</type>\n"
                                    "  <listen>unix:path=%1/socket</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n"
                                    "  <servicedir>%1/services</servicedir>\n"
                                    "  <policy context=\"default\">\n"
                                    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                    "    <allow eavesdrop=\"true\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n")
                                    .arg(folder)
                                    .toUtf8();
        if (f.write(text) != text.size() || !f.flush()) return {};
        return {QStringLiteral("--config-file=") + f.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")};
    }
    // The only folder the bus activates services from.
    QString servicesDir() const { return dir_.filePath(QStringLiteral("services")); }

private:
    QTemporaryDir dir_;
};
