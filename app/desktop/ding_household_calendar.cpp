/*
 * Answers the Household tab from the calendar bridge: describe() turns the collection the bridge
 * returns into display text, while the member's name is read from and written to the household
 * object behind it.
 */
#include "app/desktop/ding_household_calendar.h"

#include "calendar/ding.h"
#include "calendar/household.h"

bool DingHouseholdCalendar::calendarGranted() const { return ding_.calOK(); }

std::optional<HomeCalendarInfo> DingHouseholdCalendar::describe(const std::optional<CalCollection> &c) {
    if (!c) return std::nullopt;
    // The id stands in until a listed source matches it, so a calendar whose source isn't listed
    // shows its raw id.
    QString source = c->sourceId;
    for (const CalSource &s : ding_.ek().sources())
        if (s.id == c->sourceId) source = s.title;
    return HomeCalendarInfo{c->title, source, c->id};
}

std::optional<HomeCalendarInfo> DingHouseholdCalendar::homeCalendar() { return describe(ding_.homeCalendar()); }

std::optional<HomeCalendarInfo> DingHouseholdCalendar::makeHomeCalendar() { return describe(ding_.makeHomeCalendar()); }

QString DingHouseholdCalendar::calendarRoot() const {
    // With no default source the first listed one is used; with none listed the result is a null
    // string.
    if (const auto s = ding_.ek().defaultSource()) return s->id;
    const auto all = ding_.ek().sources();
    return all.isEmpty() ? QString() : all.first().id;
}

QString DingHouseholdCalendar::memberName() const { return ding_.house().name(); }
void DingHouseholdCalendar::setMemberName(const QString &name) { ding_.house().setName(name); }
QString DingHouseholdCalendar::roomList(const Catalog &catalog) const { return Household::roomList(catalog); }
