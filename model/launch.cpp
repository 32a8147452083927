/*
 * Reads the command line once and opens the settings store it selects. The arguments come from
 * setLaunchArguments() or, when that wasn't called, from the process's own entry in /proc. They
 * are parsed at the first use of launchArgs(), unit(), sandbox() or prefs() and stay fixed, so
 * setLaunchArguments() must run before any of these.
 */
#include "model/launch.h"

#include "platform/core/clock.h"
#include "platform/defaults/json_file_defaults.h"
#include "platform/defaults/memory_defaults.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <mutex>

LaunchArgs parseLaunchArgs(const QStringList &arguments) {
    LaunchArgs a;
    if (arguments.contains(QStringLiteral("--fast"))) a.unit = 1.0;
    const qsizetype i = arguments.indexOf(QStringLiteral("--sandbox"));
    // `--sandbox demo` gives "demo"; as the last argument it has no value and leaves the sandbox
    // unset.
    if (i >= 0 && i + 1 < arguments.size()) a.sandbox = arguments.at(i + 1);
    return a;
}

namespace {

std::optional<QStringList> &pendingArgs() {
    static std::optional<QStringList> args;
    return args;
}

QStringList rawCommandLine() {
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = f.readAll();
    for (const QByteArray &part : bytes.split('\0')) out.append(QString::fromLocal8Bit(part));
    // Each argument ends in a NUL, so "app\0--fast\0" splits into three parts, the last one empty.
    // Only that one goes; an empty argument further up stays.
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

}  // namespace

void setLaunchArguments(int argc, char **argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list.append(QString::fromLocal8Bit(argv[i]));
    pendingArgs() = list;
}

const LaunchArgs &launchArgs() {
    static const LaunchArgs args = parseLaunchArgs(pendingArgs() ? *pendingArgs() : rawCommandLine());
    return args;
}

double unit() { return launchArgs().unit; }
const std::optional<QString> &sandbox() { return launchArgs().sandbox; }

// A null result means a sandbox that couldn't be opened. `error` can also be set beside a usable
// store, so callers test the pointer, not the text.
std::unique_ptr<DefaultsStore> openLaunchDefaults(const LaunchArgs &args, QString *error) {
    const QString suite = args.sandbox ? kSandboxSuite : kDefaultsSuite;
    QString why;
    auto store = JsonFileDefaults::open(defaultsSuitePath(suite), SystemClock().now(), &why);
    if (store) {
        if (store->setAsidePath() && error)
            *error = QStringLiteral("the settings file was damaged; a copy was kept at %1").arg(*store->setAsidePath());
        return store;
    }
    if (error) *error = why;
    if (args.sandbox) return nullptr;
    // Without a sandbox the program still runs, with settings that last only until it ends.
    return std::make_unique<MemoryDefaults>();
}

// The store is opened on the first call and shared by all later ones.
DefaultsStore &prefs() {
    static std::unique_ptr<DefaultsStore> store = [] {
        QString error;
        auto s = openLaunchDefaults(launchArgs(), &error);
        if (!s) {
            std::fprintf(stderr, "wrenfield: the sandbox settings suite cannot be opened (%s); "
                                 "refusing to use the real settings instead.\n",
                         qPrintable(error));
            std::exit(2);
        }
        if (!error.isEmpty()) std::fprintf(stderr, "wrenfield: %s\n", qPrintable(error));
        return s;
    }();
    return *store;
}
