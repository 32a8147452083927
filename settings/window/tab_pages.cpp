#include "settings/window/tab_pages.h"

#include "settings/window/activities_tab.h"
#include "settings/window/balance_tab.h"
#include "settings/window/morning_tab.h"
#include "settings/window/placeholder_page.h"

namespace SettingsTabs {

QString label(int tag) {
    switch (tag) {
        case 0:
            return QStringLiteral("Activities");
        case 1:
            return QStringLiteral("Balance");
        case 2:
            return QStringLiteral("Schedule");
        case 3:
            return QStringLiteral("Morning");
        case 4:
            return QStringLiteral("Your AI");
        case 5:
            return QStringLiteral("Household");
    }
    return {};
}

QWidget *make(int tag, const TabContext &c) {
    switch (tag) {
        case 0:
            return activities(c);
        case 1:
            return balance(c);
        case 2:
            return schedule(c);
        case 3:
            return morning(c);
        case 4:
            return yourAi(c);
        case 5:
            return household(c);
    }
    return nullptr;
}

QWidget *activities(const TabContext &c) { return new ActivitiesTab(c.m, c.b, c.ports.opener); }

QWidget *balance(const TabContext &c) { return new BalanceTab(c.m); }

QWidget *schedule(const TabContext &) {
    return new PlaceholderPage(QStringLiteral("Schedule"),
                               QStringLiteral("Work and break lengths, the workday's end, the calendar and your "
                                              "place come here."));
}

QWidget *morning(const TabContext &c) { return new MorningTab(c.m); }

QWidget *yourAi(const TabContext &) {
    return new PlaceholderPage(QStringLiteral("Your AI"),
                               QStringLiteral("Setting up with your AI, the morning brief and the AI link come here."));
}

QWidget *household(const TabContext &) {
    return new PlaceholderPage(QStringLiteral("Household"),
                               QStringLiteral("The shared household calendar and your name on it come here."));
}

}  // namespace SettingsTabs
