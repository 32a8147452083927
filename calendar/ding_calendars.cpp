// The calendar list the status menu shows: the user's event calendars (those
// sharing a title told apart) with the name of their account's folder and
// whether their meetings end breaks early.

#include "calendar/ding.h"

#include <QHash>

QList<CalendarChoice> Ding::calendarChoices() {
    const QList<CalCollection> calendars = allCalendars();
    if (calendars.isEmpty()) return {};
    QHash<QString, QString> folders;
    for (const CalSource &s : ek_.sources()) folders.insert(s.id, s.title);
    const QHash<QString, QString> names = namesOf(calendars);
    QList<CalendarChoice> out;
    out.reserve(calendars.size());
    for (const CalCollection &c : calendars)
        out.append(CalendarChoice{c.id, names.value(c.id), folders.value(c.sourceId), isMeetingCalendar(c)});
    return out;
}
