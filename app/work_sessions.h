#pragma once

#include "ports/calendar_bridge.h"
#include "model/brain.h"
#include "platform/core/clock.h"
#include "platform/core/idle_time.h"

#include <QDateTime>

#include <optional>

// The record of time actually spent at the computer: opens and closes the
// day model's work sessions with their calendar events, and follows the
// user's presence (the last input, the tracker's last run).
class WorkSessions {
public:
    WorkSessions(Brain &brain, CalendarBridge &ding, const Clock &clock, IdleTime &idle);

    // Appends an open session (callers check that none is open).
    void open();
    // Closes the open session at `at`, or 30 s after the last input; never
    // later than now nor shorter than a minute.
    void close(std::optional<QDateTime> at);
    // Every tick: notes the user's presence; every 30 s with a session open,
    // gives the session its event, stretches an overrunning one, or closes it
    // when the user left or the day left the work stages.
    void track();

    const QDateTime &lastActive() const { return lastActive_; }
    void setLastActive(const QDateTime &t) { lastActive_ = t; }
    const QDateTime &lastTrack() const { return lastTrack_; }
    void setLastTrack(const QDateTime &t) { lastTrack_ = t; }

private:
    Brain &b_;
    CalendarBridge &ding_;
    const Clock &clock_;
    IdleTime &idle_;
    QDateTime lastActive_;  // the last time the user was seen at the keyboard or mouse
    QDateTime lastTrack_;   // the tracker's last run
};
