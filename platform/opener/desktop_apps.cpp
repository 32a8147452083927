#include "platform/opener/desktop_apps.h"

#include "platform/opener/exec_line.h"
#include "platform/opener/exit_report.h"
#include "platform/opener/started_program.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// Whether the event loop of this thread turns GLib's main context: Qt's GLib
// event dispatcher and those made from it (xcb's, the offscreen platform's).
bool loopTurnsGlib() {
    const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    return loop && loop->inherits("QEventDispatcherGlib");
}

QString fromGlib(gchar *text) {
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

}  // namespace

struct DesktopApps::Launch {
    DesktopApps *owner;  // none once the owner is gone
    Outcome done;        // empty once told
    QString path;
    GCancellable *cancel = g_cancellable_new();
    GAppLaunchContext *context = g_app_launch_context_new();
    gulong announced = 0;  // the handler of the context's "launched"
    bool givenUp = false;  // the time limit passed, and GIO was told to give up
    QTimer limit;
    std::unique_ptr<StartedProgram> program;  // started here, until it ends
    std::unique_ptr<ExitReport> report;       // how the program in a terminal ended, until it says
    bool terminalRuns = false;                // GIO started the terminal; the report or the limit tells

    Launch(DesktopApps *o, Outcome d, QString p) : owner(o), done(std::move(d)), path(std::move(p)) {
        announced = g_signal_connect(context, "launched", G_CALLBACK(&DesktopApps::started), this);
    }
    ~Launch() {
        g_signal_handler_disconnect(context, announced);
        g_object_unref(context);
        g_object_unref(cancel);
    }
};

DesktopApps::DesktopApps(int answerWithinMs) : answerWithinMs_(answerWithinMs) {
    pump_.setInterval(10);
    QObject::connect(&pump_, &QTimer::timeout, [] {
        // A few steps a turn, so a source that is always ready can't hold the loop.
        for (int i = 0; i < 16 && g_main_context_iteration(nullptr, FALSE); ++i) {}
    });
}

DesktopApps::~DesktopApps() {
    for (Launch *launch : pending_) {
        if (launch->program || launch->terminalRuns) {  // its program runs on, unwatched
            delete launch;
            continue;
        }
        launch->report.reset();
        // GIO frees each one when it answers the cancel (while the context is turned).
        launch->owner = nullptr;
        launch->done = {};
        launch->limit.stop();
        g_cancellable_cancel(launch->cancel);
    }
}

void DesktopApps::open(const QString &path, Outcome done) {
    auto *launch = new Launch(this, std::move(done), path);
    pending_.insert(launch);
    launch->limit.setSingleShot(true);
    QObject::connect(&launch->limit, &QTimer::timeout, [launch] {
        if (launch->terminalRuns) {  // the program in the terminal still runs at the limit
            tell(*launch, Opened::yes);
            launch->owner->finish(launch);
            return;
        }
        if (!launch->program) {
            giveUp(*launch);
            return;
        }
        tell(*launch, Opened::yes);  // it still runs at the limit, or ended out of sight
        if (!launch->program->heard()) launch->owner->finish(launch);  // someone else reaped it
    });
    launch->limit.start(answerWithinMs_);
    pumpWhileGioWorks();

    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    g_file_query_default_handler_async(file, G_PRIORITY_DEFAULT, launch->cancel, &DesktopApps::found, launch);
    g_object_unref(file);
}

void DesktopApps::found(GObject *source, GAsyncResult *result, gpointer data) {
    auto *launch = static_cast<Launch *>(data);
    GError *error = nullptr;
    GAppInfo *app = g_file_query_default_handler_finish(G_FILE(source), result, &error);
    const bool gaveUp = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    DesktopApps *owner = launch->owner;
    if (!owner) {
        g_clear_object(&app);
        delete launch;
        return;
    }
    if (gaveUp) {  // no app comes with it
        tell(*launch, Opened::unknown);
        owner->finish(launch);
        return;
    }
    const QByteArray uri = QUrl::fromLocalFile(launch->path).toEncoded();
    if (!app) {
        // None found: the desktop's own way (a portal, where it is one), which says so.
        g_app_info_launch_default_for_uri_async(uri.constData(), launch->context, launch->cancel,
                                                &DesktopApps::launched, launch);
        return;
    }
    if (!startHere(*launch, app)) {
        GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
        g_app_info_launch_uris_async(app, &uris, launch->context, launch->cancel, &DesktopApps::launched, launch);
    }
    g_object_unref(app);
}

bool DesktopApps::startHere(Launch &launch, GAppInfo *app) {
    if (!G_IS_DESKTOP_APP_INFO(app)) return false;
    auto *entry = G_DESKTOP_APP_INFO(app);
    if (g_desktop_app_info_get_boolean(entry, "DBusActivatable")) return false;
    DesktopApps *owner = launch.owner;
    const ExecEntry exec{QString::fromUtf8(g_app_info_get_commandline(app)),
                         QString::fromUtf8(g_app_info_get_name(app)),
                         fromGlib(g_desktop_app_info_get_string(entry, "Icon")),
                         QFile::decodeName(g_desktop_app_info_get_filename(entry))};
    const std::optional<QList<QByteArray>> argv = execLine(exec, launch.path);
    if (g_desktop_app_info_get_boolean(entry, "Terminal")) return startInTerminal(launch, entry, argv);
    QList<QByteArray> environment;
    gchar **env = g_app_launch_context_get_environment(launch.context);
    env = g_environ_setenv(env, "GIO_LAUNCHED_DESKTOP_FILE", g_desktop_app_info_get_filename(entry), TRUE);
    for (gchar **e = env; *e; ++e) environment << QByteArray(*e);
    g_strfreev(env);
    gchar *folder = g_desktop_app_info_get_string(entry, "Path");
    Launch *l = &launch;
    QString why = QStringLiteral("its Exec line can't be read");
    launch.program = argv ? StartedProgram::start(
                                *argv, QByteArray(folder), environment,
                                [l](bool well) {
                                    tell(*l, well ? Opened::yes : Opened::no);
                                    l->owner->finish(l);
                                },
                                &why)
                          : nullptr;
    g_free(folder);
    if (!launch.program) {
        std::fprintf(stderr, "wrenfield: couldn't start %s: %s\n", qPrintable(exec.name), qPrintable(why));
        tell(launch, Opened::no);
        owner->finish(&launch);
    } else if (!launch.program->heard()) {
        tell(launch, Opened::yes);
        owner->finish(&launch);  // it runs on, and GLib reaps it
    } else {
        owner->pumpWhileGioWorks();  // finish() does it on the other ways
    }
    return true;
}

bool DesktopApps::startInTerminal(Launch &launch, GDesktopAppInfo *entry,
                                  const std::optional<QList<QByteArray>> &argv) {
    if (!argv) return false;  // GIO says what it makes of the line
    Launch *l = &launch;
    launch.report = ExitReport::make([l](bool well) {
        tell(*l, well ? Opened::yes : Opened::no);
        if (l->terminalRuns) l->owner->finish(l);  // else GIO's answer ends the launch
    });
    if (!launch.report) return false;  // no way to hear of it: started as GIO starts it
    // The entry as it is, its program wrapped: GIO chooses the terminal and starts it.
    const char *group = G_KEY_FILE_DESKTOP_GROUP;
    GKeyFile *keys = g_key_file_new();
    g_key_file_set_string(keys, group, G_KEY_FILE_DESKTOP_KEY_TYPE, G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(keys, group, G_KEY_FILE_DESKTOP_KEY_NAME, g_app_info_get_name(G_APP_INFO(entry)));
    g_key_file_set_string(keys, group, G_KEY_FILE_DESKTOP_KEY_EXEC, execValue(launch.report->wrap(*argv)).constData());
    g_key_file_set_boolean(keys, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, TRUE);
    if (gchar *folder = g_desktop_app_info_get_string(entry, G_KEY_FILE_DESKTOP_KEY_PATH)) {
        g_key_file_set_string(keys, group, G_KEY_FILE_DESKTOP_KEY_PATH, folder);
        g_free(folder);
    }
    GDesktopAppInfo *wrapped = g_desktop_app_info_new_from_keyfile(keys);
    g_key_file_unref(keys);
    if (!wrapped) {
        launch.report.reset();
        return false;
    }
    g_app_launch_context_setenv(launch.context, "GIO_LAUNCHED_DESKTOP_FILE", g_desktop_app_info_get_filename(entry));
    g_app_info_launch_uris_async(G_APP_INFO(wrapped), nullptr, launch.context, launch.cancel, &DesktopApps::launched,
                                 &launch);
    g_object_unref(wrapped);
    return true;
}

void DesktopApps::giveUp(Launch &launch) {
    if (launch.givenUp) {
        tell(launch, Opened::unknown);  // GIO did not say in time either
        return;
    }
    launch.givenUp = true;
    // GIO answers once it has given up (the launch goes then); without a bus
    // it may start the program first.
    g_cancellable_cancel(launch.cancel);
    if (launch.done) launch.limit.start(kGiveUpWithinMs);
}

void DesktopApps::started(GAppLaunchContext *, GAppInfo *, GVariant *, void *data) {
    auto *launch = static_cast<Launch *>(data);
    if (launch->report && !launch->givenUp) return;  // the terminal started: its program tells
    tell(*launch, Opened::yes);
}

void DesktopApps::launched(GObject *source, GAsyncResult *result, gpointer data) {
    auto *launch = static_cast<Launch *>(data);
    GError *error = nullptr;
    // The application's own launch, or the desktop's way for a file none takes.
    const bool opened = source ? g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error)
                               : g_app_info_launch_default_for_uri_finish(result, &error);
    // Only our own cancel gives up a launch; after it, the answer says no more
    // than that (GIO puts the cancel before what came of the launch).
    const bool gaveUp = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    DesktopApps *owner = launch->owner;
    if (!owner) {
        delete launch;
        return;
    }
    if (opened && launch->report && !launch->givenUp && launch->done) {
        // The terminal runs: the program in it says how it ended, or still runs at the limit.
        launch->terminalRuns = true;
        owner->pumpWhileGioWorks();
        return;
    }
    tell(*launch, opened ? Opened::yes : gaveUp ? Opened::unknown : Opened::no);
    owner->finish(launch);
}

void DesktopApps::tell(Launch &launch, Opened opened) {
    if (Outcome done = std::exchange(launch.done, {})) done(opened);
}

void DesktopApps::finish(Launch *launch) {
    launch->limit.stop();
    pending_.erase(launch);
    delete launch;
    pumpWhileGioWorks();
}

void DesktopApps::pumpWhileGioWorks() {
    const bool gioWorks =
        std::any_of(pending_.begin(), pending_.end(), [](const Launch *l) { return !l->program && !l->terminalRuns; });
    if (gioWorks && !loopTurnsGlib())
        pump_.start();
    else
        pump_.stop();
}
