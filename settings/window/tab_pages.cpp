#include "settings/window/tab_pages.h"

#include "platform/core/clock.h"
#include "platform/core/qt_scheduler.h"
#include "settings/window/activities_tab.h"
#include "settings/window/ai_tab.h"
#include "settings/window/balance_tab.h"
#include "settings/window/household_tab.h"
#include "settings/window/morning_tab.h"
#include "settings/window/quiet_settings_ports.h"
#include "settings/window/schedule_tab.h"

namespace {

// What stands in for a service the composition root did not hand in: it keeps nothing.
struct StandIns {
    QuietRelaySettings relay;
    QuietLoginItem login;
    QuietClipboard clipboard;
    QuietOpener opener;
    SystemClock clock;
    QtScheduler scheduler;
};

// Built on the first call rather than at program start, then the same set is handed out each time.
StandIns &standIns() {
    static StandIns s;
    return s;
}

}  // namespace

namespace SettingsTabs {

// The tags must agree with those in make below, since the settings view pairs a label and a page
// by the same number. An unknown tag gives an empty text.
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

// The page comes back without a parent, so the caller must put it in a layout or tab widget that
// takes ownership. An unknown tag gives null.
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

QWidget *schedule(const TabContext &c) {
    const SettingsPorts &p = c.ports;
    StandIns &q = standIns();
    // A handed-in service is used by reference and must outlive the page; the sandbox flag is
    // copied.
    return new ScheduleTab(
        c.m, c.b, c.app,
        ScheduleTab::Services{p.relay ? *p.relay : q.relay, p.login ? *p.login : q.login, p.clock ? *p.clock : q.clock,
                              p.scheduler ? *p.scheduler : q.scheduler, p.sandbox});
}

QWidget *morning(const TabContext &c) { return new MorningTab(c.m); }

QWidget *yourAi(const TabContext &c) {
    const SettingsPorts &p = c.ports;
    StandIns &q = standIns();
    return new AITab(
        c.m, c.b, c.app,
        AITab::Services{p.relay ? *p.relay : q.relay, p.clipboard ? *p.clipboard : q.clipboard,
                        p.opener ? *p.opener : q.opener, p.scheduler ? *p.scheduler : q.scheduler, p.aiLinkPrompt});
}

QWidget *household(const TabContext &c) {
    const SettingsPorts &p = c.ports;
    StandIns &q = standIns();
    // Kept apart from the shared set, so it is made only once a household page is asked for.
    static QuietHouseholdCalendar quietHousehold{QStringLiteral("Me")};
    return new HouseholdTab(
        c.m, c.app,
        HouseholdTab::Services{p.household ? *p.household : quietHousehold, p.clipboard ? *p.clipboard : q.clipboard,
                               p.opener ? *p.opener : q.opener});
}

}  // namespace SettingsTabs
