#include "platform/autostart/xdg_autostart.h"

#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// An Exec argument quoted as the desktop entry format asks: inside double
// quotes, with '"', '`', '$' and '\' escaped by a backslash.
QString quotedArgument(const QString &arg) {
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
        out += c;
    }
    return out + u'"';
}

// Whether a "key=value" line of the entry's main group turns the entry off.
bool turnsOff(const QByteArray &line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    return (key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false");
}

}  // namespace

XdgAutostart::XdgAutostart(QString program) : program_(std::move(program)) {}

QString XdgAutostart::entryPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/wrenfield.desktop"));
}

QByteArray XdgAutostart::entryFor(const QString &program) {
    QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Wrenfield\n"
        "Comment=Paces the working day into work blocks and breaks\n");
    text += QStringLiteral("Exec=") + quotedArgument(program) + u'\n';
    text += QStringLiteral(
        "Icon=wrenfield\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool XdgAutostart::enabled() const {
    const std::optional<QByteArray> bytes = SafeFiles::readAll(entryPath());
    if (!bytes) return false;
    bool mainGroup = false;
    for (const QByteArray &raw : bytes->split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (mainGroup && turnsOff(line)) return false;
    }
    return true;
}

bool XdgAutostart::setEnabled(bool on) {
    const QString path = entryPath();
    if (!on) return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // The caller shows a failure (the switch stays off): nothing is held to write later.
    return SafeFiles::writeAtomic(path, entryFor(program_), nullptr, {.keepForRetry = false});
}
