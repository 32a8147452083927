#pragma once

#include "engine/records.h"

#include <QString>

#include <optional>

// The shared "Wrenfield Home" calendar as the Household tab shows it.
struct HomeCalendarInfo {
    QString title;
    QString source;  // its account
    QString folder;  // its folder on disk
};

// The household side of the calendar bridge: this member's name, the shared
// calendar and its creation, and the room list handed to the other member.
class HouseholdCalendar {
public:
    virtual ~HouseholdCalendar() = default;
    virtual bool calendarGranted() const = 0;
    virtual std::optional<HomeCalendarInfo> homeCalendar() = 0;
    // The shared calendar, made when missing (needs calendar access).
    virtual std::optional<HomeCalendarInfo> makeHomeCalendar() = 0;
    // The folder that holds the calendars (opened when there is no shared one).
    virtual QString calendarRoot() const = 0;
    virtual QString memberName() const = 0;
    virtual void setMemberName(const QString &name) = 0;
    virtual QString roomList(const Catalog &catalog) const = 0;
};
