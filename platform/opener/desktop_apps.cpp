#include "platform/opener/desktop_apps.h"

#include <QUrl>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace DesktopApps {

bool open(const QString &path) {
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    GAppLaunchContext *context = g_app_launch_context_new();
    GError *error = nullptr;
    const bool started = g_app_info_launch_default_for_uri(uri.constData(), context, &error);
    g_clear_error(&error);
    g_object_unref(context);
    return started;
}

}  // namespace DesktopApps
