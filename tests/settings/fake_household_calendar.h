/*
 * Gives settings tests a household calendar without files: a test sets the public fields and reads
 * `calls` for what was created or renamed.
 */
#pragma once

#include "settings/window/household_calendar.h"

#include <QStringList>

// The household calendar in memory: `home` is the shared calendar when there
// is one; makeHomeCalendar() gives `made` (with access) and records itself.
class FakeHouseholdCalendar final : public HouseholdCalendar {
public:
    bool calendarGranted() const override { return granted; }
    std::optional<HomeCalendarInfo> homeCalendar() override { return home; }
    std::optional<HomeCalendarInfo> makeHomeCalendar() override {
        calls << QStringLiteral("makeHomeCalendar");
        // A calendar already there is kept. With access but an empty `made` the result stays
        // empty, which plays a creation that failed.
        if (!home && granted) home = made;
        return home;
    }
    QString calendarRoot() const override { return root; }
    // An empty stored name reads as "Sam", so clearing the name shows in `calls`, not here.
    QString memberName() const override { return name.isEmpty() ? QStringLiteral("Sam") : name; }
    void setMemberName(const QString &n) override {
        calls << "setMemberName(" + n + ")";
        name = n;
    }
    QString roomList(const Catalog &catalog) const override {
        return QStringLiteral("rooms: ") + QString::number(catalog.activities.size());
    }

    bool granted = true;
    std::optional<HomeCalendarInfo> home;
    std::optional<HomeCalendarInfo> made;
    QString root = QStringLiteral("/cal");
    QString name;
    QStringList calls;
};
