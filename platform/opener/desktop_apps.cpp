#include "platform/opener/desktop_apps.h"

#include <QAbstractEventDispatcher>
#include <QUrl>

#include <memory>
#include <utility>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// Whether the event loop of this thread turns GLib's main context: Qt's GLib
// event dispatcher and those made from it (xcb's, the offscreen platform's).
bool loopTurnsGlib() {
    const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    return loop && loop->inherits("QEventDispatcherGlib");
}

}  // namespace

struct DesktopApps::Launch {
    DesktopApps *owner;  // none once the owner is gone
    Outcome done;        // empty once told
    GCancellable *cancel = g_cancellable_new();
    QTimer limit;

    Launch(DesktopApps *o, Outcome d) : owner(o), done(std::move(d)) {}
    ~Launch() { g_object_unref(cancel); }
};

DesktopApps::DesktopApps(int answerWithinMs) : answerWithinMs_(answerWithinMs) {
    pump_.setInterval(10);
    QObject::connect(&pump_, &QTimer::timeout, [] {
        // A few steps a turn, so a source that is always ready can't hold the loop.
        for (int i = 0; i < 16 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    });
}

DesktopApps::~DesktopApps() {
    // GIO frees each one when it answers the cancel (while the context is turned).
    for (Launch *launch : pending_) {
        launch->owner = nullptr;
        launch->done = {};
        launch->limit.stop();
        g_cancellable_cancel(launch->cancel);
    }
}

void DesktopApps::open(const QString &path, Outcome done) {
    auto *launch = new Launch(this, std::move(done));
    pending_.insert(launch);
    launch->limit.setSingleShot(true);
    QObject::connect(&launch->limit, &QTimer::timeout, [launch] {
        g_cancellable_cancel(launch->cancel);  // GIO still answers, and the launch goes then
        tell(*launch, false);
    });
    launch->limit.start(answerWithinMs_);
    if (!loopTurnsGlib()) pump_.start();

    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GAppLaunchContext *context = g_app_launch_context_new();
    g_app_info_launch_default_for_uri_async(uri.constData(), context, launch->cancel, &DesktopApps::launched, launch);
    g_object_unref(context);
}

void DesktopApps::launched(GObject *, GAsyncResult *result, gpointer data) {
    const std::unique_ptr<Launch> launch(static_cast<Launch *>(data));
    GError *error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
    g_clear_error(&error);
    DesktopApps *owner = launch->owner;
    if (!owner) return;
    owner->pending_.erase(launch.get());
    if (owner->pending_.empty()) owner->pump_.stop();
    tell(*launch, opened);
}

void DesktopApps::tell(Launch &launch, bool opened) {
    if (Outcome done = std::exchange(launch.done, {})) done(opened);
}
