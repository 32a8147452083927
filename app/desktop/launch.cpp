#include "app/desktop/launch.h"

#include "platform/core/clock.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/stores/memory_defaults.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <mutex>

LaunchArgs parseLaunchArgs(const QStringList &arguments) {
    LaunchArgs a;
    if (arguments.contains(QStringLiteral("--fast"))) a.unit = 1.0;
    a.help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    const qsizetype i = arguments.indexOf(QStringLiteral("--sandbox"));
    if (i < 0) return a;
    if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
        a.error = QStringLiteral("--sandbox needs a folder after it");
    } else if (arguments.at(i + 1).startsWith(QLatin1Char('-'))) {
        a.error = QStringLiteral(
                      "--sandbox needs a folder after it, not the flag \"%1\" "
                      "(write ./%1 for a folder of that name)")
                      .arg(arguments.at(i + 1));
    } else {
        a.sandbox = arguments.at(i + 1);
    }
    return a;
}

QString launchHelp() {
    return QStringLiteral(
        "Usage: wrenfield [flags]\n"
        "\n"
        "  --sandbox DIR        use DIR as the data folder, with a settings file of its own\n"
        "                       inside it, and ask for no calendar access at start\n"
        "  --fast               a program minute lasts one second\n"
        "  --go                 start a work block at once\n"
        "  --spin-demo          run the wheel demo and write spin-demo.txt into the data folder\n"
        "  --house-selftest     check the shared household calendar (made when missing) and\n"
        "                       write house-selftest.txt into the data folder\n"
        "  --preview-morning    show tomorrow's morning screen\n"
        "  --test-ding          set a reminder ding a minute from now and say how it went\n"
        "  --snapshot SCENE OUT.png [WxH]\n"
        "                       render one screen to a PNG without a display\n"
        "  --print-setup-prompt print the setup prompt for your AI and stop\n"
        "  -h, --help           print these flags and stop\n");
}

QString launchDefaultsPath(const LaunchArgs &args) {
    if (args.sandbox) return QDir(*args.sandbox).absoluteFilePath(kSandboxSuite + QStringLiteral(".json"));
    return defaultsSuitePath(kDefaultsSuite);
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

std::unique_ptr<DefaultsStore> openLaunchDefaults(const LaunchArgs &args, QString *error) {
    QString why;
    auto store = JsonFileDefaults::open(launchDefaultsPath(args), SystemClock().now(), &why);
    if (store) {
        if (store->setAsidePath() && error)
            *error = QStringLiteral("the settings file was damaged; a copy was kept at %1").arg(*store->setAsidePath());
        return store;
    }
    if (error) *error = why;
    if (args.sandbox) return nullptr;
    return std::make_unique<MemoryDefaults>();
}

DefaultsStore &prefs() {
    static std::unique_ptr<DefaultsStore> store = [] {
        QString error;
        auto s = openLaunchDefaults(launchArgs(), &error);
        if (!s) {
            std::fprintf(stderr,
                         "wrenfield: the sandbox settings suite cannot be opened (%s); "
                         "refusing to use the real settings instead.\n",
                         qPrintable(error));
            std::exit(2);
        }
        if (!error.isEmpty()) std::fprintf(stderr, "wrenfield: %s\n", qPrintable(error));
        return s;
    }();
    return *store;
}
