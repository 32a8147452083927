#pragma once

#include "calendar/ding.h"
#include "platform/core/heap_trim.h"
#include "platform/stores/vdir_store.h"

#include <memory>

// Settings of the calendar folders (in the defaults store):
//  "calendarFolders"        root folders in the vdir layout (vdirsyncer, khal,
//                           todoman); unset: "calendars" in the app folder
//  "calendarSyncedFolders"  those of them a sync tool keeps in step with a
//                           server (new calendars of the program go there)
//  "calendarEmails"         the user's own e-mail addresses (meeting attendance)
//  "calendarSubscriptions"  collection folders that are read-only subscriptions
VdirConfig calendarConfig(const DefaultsStore &prefs, const QString &appDir);

// The program's calendar bridge with what it stands on: the folder store made
// from the settings, and desktop notifications over D-Bus. The default folder
// is created when missing; folders the user named are never created. The
// store gives the heap's freed memory back through `heap` (none: never).
class CalendarService {
public:
    CalendarService(DefaultsStore &prefs, const QString &appDir, const Clock &clock, Scheduler &scheduler,
                    HeapTrim *heap = nullptr);
    ~CalendarService();
    Ding &ding() { return *ding_; }

private:
    std::unique_ptr<VdirCalStore> store_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<Ding> ding_;
};
