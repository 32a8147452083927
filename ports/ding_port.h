#pragma once

#include <QString>
#include <optional>

// What the day model asks of the calendar and reminder bridge when a break
// ends: remove the watch reminder and end the break's calendar event. The
// bridge swallows its own errors. The signatures match the controller's
// calendar bridge, so the bridge can implement both with one override each.
class DingPort {
public:
    virtual ~DingPort() = default;
    // Removes that reminder; none, or an id that names no reminder, does nothing.
    virtual void cancel(const std::optional<QString> &reminderId) = 0;
    // When the event's end still lies ahead, ends it at the later of now and its
    // start + 60 s. None, or an id that names no event, does nothing.
    virtual void endEvent(const std::optional<QString> &eventId) = 0;
};
