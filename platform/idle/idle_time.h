#pragma once

#include "platform/core/idle_time.h"

#include <QDBusConnection>
#include <QElapsedTimer>

#include <optional>

// Seconds since the user last touched the keyboard or mouse, as far as the
// desktop tells: XScreenSaver on X11, the desktop's idle D-Bus interface on
// Wayland where one answers, otherwise unknown (std::nullopt). The bus is a
// parameter so a test can stand a private one in for the session bus.
// On X11 the server is asked again only when raw input has come since the last
// answer (XInput 2) or that answer is ten seconds old; in between the idle time
// is the last answer plus the time since.
class DesktopIdleTime final : public IdleTime {
public:
    explicit DesktopIdleTime(QDBusConnection sessionBus = QDBusConnection::sessionBus());
    ~DesktopIdleTime() override;
    DesktopIdleTime(const DesktopIdleTime &) = delete;
    DesktopIdleTime &operator=(const DesktopIdleTime &) = delete;

    std::optional<double> secondsSinceInput() const override;

    enum class Source { Unknown, X11, GnomeIdleMonitor, ScreenSaverService };
    Source source() const { return source_; }

private:
    std::optional<double> fromX11() const;
    std::optional<double> fromDBus() const;

    QDBusConnection bus_;
    // Opened and learnt on first use.
    mutable Source source_ = Source::Unknown;
    mutable void *display_ = nullptr;  // Display*
    mutable bool x11Tried_ = false;
    mutable bool x11Ok_ = false;
    mutable bool rawInput_ = false;  // raw input events are selected on the display
    mutable std::optional<double> lastX11_;
    mutable QElapsedTimer sinceX11_;
    mutable int dbusFailures_ = 0;
};
