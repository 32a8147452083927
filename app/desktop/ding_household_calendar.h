#pragma once

#include "platform/calstore/cal_records.h"
#include "settings/window/household_calendar.h"

class Ding;

// The Household tab's view of the calendar bridge: the shared "Wrenfield
// Home" calendar with its account and folder, and the member's name.
class DingHouseholdCalendar final : public HouseholdCalendar {
public:
    explicit DingHouseholdCalendar(Ding &ding) : ding_(ding) {}

    bool calendarGranted() const override;
    std::optional<HomeCalendarInfo> homeCalendar() override;
    std::optional<HomeCalendarInfo> makeHomeCalendar() override;
    QString calendarRoot() const override;
    QString memberName() const override;
    void setMemberName(const QString &name) override;
    QString roomList(const Catalog &catalog) const override;

private:
    std::optional<HomeCalendarInfo> describe(const std::optional<CalCollection> &c);

    Ding &ding_;
};
