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
    GAppLaunchContext *context = g_app_launch_context_new();
    gulong announced = 0;  // the handler of the context's "launched"
    bool givenUp = false;  // the time limit passed, and GIO was told to give up
    QTimer limit;

    Launch(DesktopApps *o, Outcome d) : owner(o), done(std::move(d)) {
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
    QObject::connect(&launch->limit, &QTimer::timeout, [launch] { giveUp(*launch); });
    launch->limit.start(answerWithinMs_);
    if (!loopTurnsGlib()) pump_.start();

    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    g_app_info_launch_default_for_uri_async(uri.constData(), launch->context, launch->cancel, &DesktopApps::launched,
                                            launch);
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
    tell(*static_cast<Launch *>(data), Opened::yes);
}

void DesktopApps::launched(GObject *, GAsyncResult *result, gpointer data) {
    const std::unique_ptr<Launch> launch(static_cast<Launch *>(data));
    GError *error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
    // Only our own cancel gives up a launch; after it, the answer says no more
    // than that (GIO puts the cancel before what came of the launch).
    const bool gaveUp = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    launch->limit.stop();
    DesktopApps *owner = launch->owner;
    if (!owner) return;
    owner->pending_.erase(launch.get());
    if (owner->pending_.empty()) owner->pump_.stop();
    tell(*launch, opened ? Opened::yes : gaveUp ? Opened::unknown : Opened::no);
}

void DesktopApps::tell(Launch &launch, Opened opened) {
    if (Outcome done = std::exchange(launch.done, {})) done(opened);
}
