#pragma once

#include "platform/core/scheduler.h"

#include <QString>

#include <functional>

// The line on stderr that no tray shows the status item. A panel may come up
// a moment after the program (at login, with the program started by its
// autostart entry) and show the item then: the line is said once, and only
// when no tray host shows the item kGraceSeconds after the start; a host
// there at the start, or come by the end of the grace, says nothing.
class TrayHostNotice {
public:
    static constexpr double kGraceSeconds = 10.0;
    // Whether a tray host shows the status item now (TrayStatusItem::hostShows).
    using HostShows = std::function<bool()>;

    TrayHostNotice(Scheduler &scheduler, HostShows hostShows);
    // A look still waiting is dropped.
    ~TrayHostNotice();
    TrayHostNotice(const TrayHostNotice &) = delete;
    TrayHostNotice &operator=(const TrayHostNotice &) = delete;

    // Looks now, and when no host shows the item, once more after the grace
    // (once, at the program's start).
    void start();

    // The line said.
    static QString text();

private:
    Scheduler &scheduler_;
    HostShows hostShows_;
    Scheduler::JobId look_ = 0;  // the look after the grace
};
