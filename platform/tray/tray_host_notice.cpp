/*
 * Asks the hostShows callback whether the icon is visible and, if not, schedules one more look
 * that prints the line when the answer is still no.
 */
#include "platform/tray/tray_host_notice.h"

#include <cstdio>

TrayHostNotice::TrayHostNotice(Scheduler &scheduler, HostShows hostShows)
    : scheduler_(scheduler), hostShows_(std::move(hostShows)) {}

// The scheduled look captures this, so it must not outlive the object.
TrayHostNotice::~TrayHostNotice() { scheduler_.cancel(look_); }

void TrayHostNotice::start() {
    if (hostShows_()) return;
    look_ = scheduler_.after(kGraceSeconds, [this] {
        if (!hostShows_()) std::fprintf(stderr, "%s\n", qPrintable(text()));
    });
}

QString TrayHostNotice::text() {
    return QStringLiteral(
        "wrenfield: this desktop shows no tray icons, so the status item is hidden; "
        "Wrenfield keeps running: open it again from the app launcher to reach its window "
        "(on GNOME the AppIndicator extension adds a tray).");
}
