#include "app/desktop/launch.h"

#include "app/desktop/snapshot/scene_names.h"
#include "app/desktop/snapshot/size_arg.h"

#include "platform/core/clock.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/stores/memory_defaults.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

bool looksLikeFlag(const QString &arg) { return arg.startsWith(QLatin1Char('-')); }
bool isLink(const QString &arg) { return arg.startsWith(QLatin1String("wrenfield:"), Qt::CaseInsensitive); }

// Qt's own options, which QApplication takes out of the command line itself:
// a session manager restores the program with "-session ID", "-platform xcb"
// chooses X11 on a Wayland desktop, and window-manager rules match the X11
// resource name given with "-name". Qt reads each with one dash or two; one
// with a value takes the next argument (or, where marked, the text after '=';
// "-qmljsdebugger" only so). Those of the X11 platform ("-display", "-name",
// "-title", "-icon", "-geometry", "-visual", "-nograb", "-dograb") are taken
// whatever the platform, as Qt ignores them elsewhere.
struct QtOption {
    const char *name;
    bool value;
    bool equals;         // also written "-name=value"
    bool spaced = true;  // a value may follow as the next argument
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"session", true, false},
    {"display", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", true, true, false},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"testability", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

// How many arguments from `i` on are one of Qt's options and its value; 0 when
// the argument at `i` is none.
qsizetype qtOptionLength(const QStringList &arguments, qsizetype i) {
    QString arg = arguments.at(i);
    if (arg.startsWith(QLatin1String("--")))
        arg.remove(0, 2);
    else if (arg.startsWith(QLatin1Char('-')))
        arg.remove(0, 1);
    else
        return 0;
    for (const QtOption &o : kQtOptions) {
        const QLatin1String name(o.name);
        if (o.equals && arg.startsWith(name + QLatin1Char('='))) return 1;
        if (arg != name) continue;
        if (!o.value) return 1;
        return o.spaced && i + 1 < arguments.size() ? 2 : 0;
    }
    return 0;
}

// An argument as an error line shows it: quoted, its line breaks written out.
QString quoted(QString arg) {
    arg.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + arg + QLatin1Char('"');
}

// Reads a command line in order, one argument at a time; a flag with values
// takes them from the arguments after it.
class ArgReader {
public:
    explicit ArgReader(const QStringList &arguments) : args_(arguments) {}

    LaunchArgs read() {
        for (i_ = 1; i_ < args_.size(); ++i_) readOne(args_.at(i_));
        return a_;
    }

private:
    void readOne(const QString &arg) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a_.help = true;
        } else if (arg == QLatin1String("--fast")) {
            a_.unit = 1.0;
        } else if (readSwitch(arg)) {
        } else if (arg == QLatin1String("--sandbox")) {
            readSandbox();
        } else if (arg == QLatin1String("--snapshot")) {
            readSnapshot();
        } else if (arg == QLatin1String("--brief-keeper")) {
            readKeeper();
        } else if (isLink(arg)) {
            a_.links << arg;
        } else if (const qsizetype qt = qtOptionLength(args_, i_); qt > 0) {
            i_ += qt - 1;
        } else {
            fail(QStringLiteral("unknown %1 %2 (see wrenfield --help)")
                     .arg(looksLikeFlag(arg) ? QStringLiteral("flag") : QStringLiteral("argument"), quoted(arg)));
        }
    }

    // A flag without a value; whether `arg` is one.
    bool readSwitch(const QString &arg) {
        static const QList<std::pair<QString, bool LaunchArgs::*>> switches = {
            {QStringLiteral("--go"), &LaunchArgs::go},
            {QStringLiteral("--spin-demo"), &LaunchArgs::spinDemo},
            {QStringLiteral("--house-selftest"), &LaunchArgs::houseSelfTest},
            {QStringLiteral("--preview-morning"), &LaunchArgs::previewMorning},
            {QStringLiteral("--test-ding"), &LaunchArgs::testDing},
            {QStringLiteral("--break-demo"), &LaunchArgs::breakDemo},
            {QStringLiteral("--print-setup-prompt"), &LaunchArgs::printSetupPrompt},
        };
        const auto s = std::find_if(switches.begin(), switches.end(), [&](const auto &sw) { return sw.first == arg; });
        if (s == switches.end()) return false;
        a_.*(s->second) = true;
        return true;
    }

    void readSandbox() {
        const bool given = i_ + 1 < args_.size();
        const QString folder = given ? args_.at(i_ + 1) : QString();
        if (looksLikeFlag(folder)) {
            // A flag in the folder's place stays a flag, read as one.
            fail(QStringLiteral("--sandbox needs a folder after it, not the flag %1 "
                                "(write ./%2 for a folder of that name)")
                     .arg(quoted(folder), folder));
            return;
        }
        if (given) ++i_;
        if (folder.isEmpty())
            fail(QStringLiteral("--sandbox needs a folder after it"));
        else if (!a_.sandbox)
            a_.sandbox = folder;
    }

    // The two arguments after it are the scene and the file, as written; with
    // fewer, a flag for the file, a scene that names no screen or a size that
    // is none, nothing starts.
    void readSnapshot() {
        if (i_ + 2 >= args_.size()) {
            fail(QStringLiteral("--snapshot needs a scene and a file after it: --snapshot SCENE OUT.png [WxH]"));
            if (snapshotSizeNext()) ++i_;
            return;
        }
        const QString &file = args_.at(i_ + 2);
        if (looksLikeFlag(file)) {
            // A flag in the file's place stays a flag, read as one: no picture named "--fast".
            fail(QStringLiteral("--snapshot needs a file after the scene, not the flag %1 "
                                "(write ./%2 for a file of that name)")
                     .arg(quoted(file), file));
            ++i_;
            return;
        }
        LaunchArgs::Snapshot shot{args_.at(i_ + 1), file, std::nullopt};
        i_ += 2;
        if (!Snapshot::knownScene(shot.scene))
            fail(QStringLiteral("unknown scene %1 for --snapshot (scenes: %2)")
                     .arg(quoted(shot.scene), Snapshot::sceneList()));
        if (snapshotSizeNext()) {
            shot.size = args_.at(++i_);
            if (!Snapshot::sizeFrom(*shot.size))
                fail(QStringLiteral("bad size %1 for --snapshot (write WIDTHxHEIGHT, each from 1 to %2, as 1440x900)")
                         .arg(quoted(*shot.size))
                         .arg(Snapshot::kMaxSide));
        }
        if (!a_.snapshot) a_.snapshot = shot;
    }

    // Whether the next argument is a value of the snapshot's: neither a flag nor a link.
    bool snapshotSizeNext() const {
        const qsizetype next = i_ + 1;
        return next < args_.size() && !looksLikeFlag(args_.at(next)) && !isLink(args_.at(next));
    }

    // Four values, as the program writes them: three counts and the script.
    void readKeeper() {
        LaunchArgs::Keeper k;
        bool ok = i_ + 4 < args_.size();
        int *counts[] = {&k.control, &k.graceMs, &k.lookMs};
        for (int c = 0; ok && c < 3; ++c) {
            *counts[c] = args_.at(i_ + 1 + c).toInt(&ok);
            ok = ok && *counts[c] >= 0;
        }
        if (!ok) {
            fail(QStringLiteral("--brief-keeper needs a descriptor, two times in milliseconds and a script after it"));
            return;
        }
        k.script = args_.at(i_ + 4);
        i_ += 4;
        if (!a_.keeper) a_.keeper = k;
    }

    // The first fault found is the one said.
    void fail(const QString &why) {
        if (!a_.error) a_.error = why;
    }

    const QStringList &args_;
    qsizetype i_ = 1;
    LaunchArgs a_;
};

}  // namespace

LaunchArgs parseLaunchArgs(const QStringList &arguments) { return ArgReader(arguments).read(); }

QString launchHelp() {
    // The scene names, wrapped under the flag's description.
    QString scenes;
    QString line = QStringLiteral("                       SCENE:");
    for (const QString &name : Snapshot::sceneList().split(QLatin1Char(' '))) {
        if (line.size() + 1 + name.size() > 86) {
            scenes += line + QLatin1Char('\n');
            line = QStringLiteral("                      ");
        }
        line += QLatin1Char(' ') + name;
    }
    scenes += line + QLatin1Char('\n');
    return QStringLiteral(
               "Usage: wrenfield [flags] [wrenfield:LINK...]\n"
               "\n"
               "  --sandbox DIR        use DIR as the data folder, with a settings file of its own\n"
               "                       inside it, and ask for no calendar access at start\n"
               "  --fast               a program minute lasts one second\n"
               "  --go                 start a work block at once\n"
               "  --spin-demo          run the wheel demo and write spin-demo.txt into the data folder\n"
               "  --break-demo         take a whole break by itself (start it when the wheel lands,\n"
               "                       answer its check-in as done) and write break-demo.txt into\n"
               "                       the data folder once the next work block runs\n"
               "  --house-selftest     check the shared household calendar (made when missing) and\n"
               "                       write house-selftest.txt into the data folder\n"
               "  --preview-morning    show tomorrow's morning screen\n"
               "  --test-ding          set a reminder ding a minute from now and say how it went\n"
               "  --snapshot SCENE OUT.png [WxH]\n"
               "                       render one screen to a PNG without a display\n") +
           scenes +
           QStringLiteral(
               "  --print-setup-prompt print the setup prompt for your AI and stop\n"
               "  -h, --help           print these flags and stop\n"
               "\n"
               "A wrenfield: link is opened by the program on the same data folder (the one\n"
               "already running, if any); a sandbox takes one as wrenfield --sandbox DIR LINK.\n");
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

namespace {
QString &openingTrouble() {
    static QString trouble;
    return trouble;
}
}  // namespace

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
        openingTrouble() = error;
        return s;
    }();
    return *store;
}

const QString &prefsTrouble() {
    prefs();
    return openingTrouble();
}

void savePrefsAtQuit() {
    if (auto *file = dynamic_cast<JsonFileDefaults *>(&prefs())) file->flushAtQuit();
}
