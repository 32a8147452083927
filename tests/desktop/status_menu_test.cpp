// The status menu on a real controller and day model: its entries in a QMenu,
// what choosing them does, the settings only it changes, the start at login
// and calendar access.

#include "app/desktop/focus_guard_controls.h"
#include "app/desktop/status_menu.h"
#include "app/desktop/status_menu_setters.h"
#include "platform/autostart/xdg_autostart.h"
#include "support/day_rig.h"
#include "support/fake_login_item.h"
#include "support/fake_notifier.h"

#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FakeGuardControls final : public FocusGuardControls {
public:
    bool available() const override { return up; }
    void toggleGuard() override { calls << "toggleGuard"; }
    void editAllow() override { calls << "editAllow"; }
    bool up = true;
    QStringList calls;
};

// The rig's controller with the menu and its setters over it.
struct MenuRig {
    DayRig rig;
    FakeLoginItem login;
    FakeNotifier notifier;
    FakeGuardControls guard;
    QStringList opened;
    int renders = 0;
    int quits = 0;
    int dings = 0;
    bool sandbox = false;
    std::unique_ptr<StatusMenuSetters> setters;
    std::unique_ptr<StatusMenu> menu;
    QMenu qmenu;

    void start() {
        rig.classic();
        rig.morningDone();
        rig.start();
        StatusMenuSetters::Hooks hooks;
        hooks.render = [this] { ++renders; };
        hooks.openFile = [this](const QString &path) { opened << path; };
        hooks.quit = [this] { ++quits; };
        setters = std::make_unique<StatusMenuSetters>(*rig.brain, *rig.app, rig.ding, login, notifier, sandbox, hooks);
        menu = std::make_unique<StatusMenu>(
            StatusMenu::Parts{*rig.brain, *rig.app, rig.ding, login, *setters, &guard, [this] { ++dings; }});
        menu->install(qmenu);
    }

    // The entry titled `path` ("Work Length: 5 min > 10 min" goes into a submenu), or null.
    QAction *find(const QString &path) {
        QMenu *in = &qmenu;
        const QStringList parts = path.split(QStringLiteral(" > "));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QAction *hit = nullptr;
            for (QAction *a : in->actions())
                if (a->text() == parts[i]) hit = a;
            if (!hit || i + 1 == parts.size()) return hit;
            in = hit->menu();
            if (!in) return nullptr;
        }
        return nullptr;
    }
    // Opens the menu as a tray host does, and chooses the entry.
    void choose(const QString &path) {
        menu->opening();
        QAction *a = find(path);
        ASSERT_TRUE(a) << path.toStdString();
        emit qmenu.aboutToHide();
        a->trigger();
    }
};

TEST(StatusMenu, EntriesReachTheirActions) {
    MenuRig m;
    m.start();
    Brain &b = m.rig.b();
    m.choose("Go (Start Work)");
    EXPECT_EQ(b.stage(), Stage::working);
    m.choose("Pause");
    EXPECT_EQ(b.stage(), Stage::workPaused);
    m.choose("Resume");
    EXPECT_EQ(b.stage(), Stage::working);

    // Choosing the ticked mode switches to the other one.
    m.choose("🍅 Classic 5/25 Timer");
    EXPECT_TRUE(b.isElastic());
    m.choose("⚡ Elastic Watcher (Agents)");
    EXPECT_FALSE(b.isElastic());

    m.choose("Settings\u2026");
    m.choose("\u2600\uFE0F This Morning's Brief");
    EXPECT_EQ(m.rig.windows.calls, (QStringList{"showDash", "showSettings", "showDash"}));  // launch opens the dash
    m.choose("Focus Guard (work apps only)");
    m.choose("Edit Allowed Apps\u2026");
    EXPECT_EQ(m.guard.calls, (QStringList{"toggleGuard", "editAllow"}));
    m.choose("Test Reminder Ding (1 min)");
    EXPECT_EQ(m.dings, 1);
    m.choose("Quit Wrenfield");
    EXPECT_EQ(m.quits, 1);

    // The entries as Qt shows them: keys, check boxes, submenus, labels.
    QAction *pause = m.find("Pause");
    EXPECT_EQ(pause->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(pause->isCheckable());
    QAction *five = m.find("Work Length: 5 min > 5 min");
    ASSERT_TRUE(five);
    EXPECT_TRUE(five->isCheckable() && five->isChecked());
    EXPECT_TRUE(m.find("Work Length: 5 min > 10 min")->isCheckable());
    EXPECT_FALSE(m.find("Work Length: 5 min > 10 min")->isChecked());
    EXPECT_FALSE(m.find("Capacity: 0/14 blocks today \u00B7 0/1 full days this week")->isEnabled());

    // Take Break Now opens the wheel; afterwards it is off.
    m.choose("Take Break Now");
    EXPECT_EQ(b.stage(), Stage::choosing);
    m.menu->opening();
    EXPECT_FALSE(m.find("Take Break Now")->isEnabled());
    EXPECT_TRUE(m.find("Show Break Screen"));
}

TEST(StatusMenu, AClosedMenuFollowsTheStateAnOpenOneStays) {
    MenuRig m;
    m.start();
    Brain &b = m.rig.b();
    EXPECT_TRUE(m.find("Go (Start Work)"));
    // A host that never says it opens the menu: the redraw refills it.
    m.rig.app->startWork();
    m.menu->refresh();
    EXPECT_TRUE(m.find("Pause"));
    // Open: it stays as it was built until it closes.
    m.menu->opening();
    m.rig.app->pauseWork();
    m.menu->refresh();
    EXPECT_TRUE(m.find("Pause"));
    emit m.qmenu.aboutToHide();
    m.menu->refresh();
    EXPECT_TRUE(m.find("Resume"));
    // Within a stage the state is read again a few seconds later; submenus
    // of earlier fills are gone.
    b.d().setInt("work", 10);
    m.menu->refresh();
    EXPECT_TRUE(m.find("Work Length: 5 min"));
    m.rig.clock.advanceMs(StatusMenu::kRereadMs);
    m.menu->refresh();
    EXPECT_EQ(m.qmenu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 6);
    EXPECT_TRUE(m.find("Work Length: 10 min > 10 min")->isChecked());
}

TEST(StatusMenu, WorkLengthMovesAReadyBlockButNotARunningOrPausedOne) {
    MenuRig m;
    m.start();
    Brain &b = m.rig.b();
    EXPECT_EQ(b.remaining(), 300);
    m.choose("Work Length: 5 min > 10 min");
    EXPECT_EQ(b.workMin(), 10);
    EXPECT_EQ(b.remaining(), 600);

    m.rig.app->startWork();
    const QDateTime end = b.endAt();
    m.choose("Work Length: 10 min > 25 min");
    EXPECT_EQ(b.workMin(), 25);
    EXPECT_EQ(b.endAt(), end);

    m.rig.run(30);
    m.rig.app->pauseWork();
    const double left = b.remaining();
    m.choose("Work Length: 25 min > 3 min");
    EXPECT_EQ(b.workMin(), 3);
    EXPECT_EQ(b.remaining(), left);

    // A value of another type changes nothing.
    m.setters->setWork(QVariant(QStringLiteral("15")));
    m.setters->setCap(QVariant(2.5));
    EXPECT_EQ(b.workMin(), 3);
    EXPECT_EQ(b.cap(), 14);
}

TEST(StatusMenu, ScheduleSettersStoreAndRedraw) {
    MenuRig m;
    m.start();
    Brain &b = m.rig.b();
    m.choose("Break Length: 25 min > 45 min");
    EXPECT_EQ(b.breakMin(), 45);
    EXPECT_EQ(m.renders, 0);
    m.choose("Daily Capacity: 14 blocks > 8 blocks (\u2248 6.66667 h)");
    EXPECT_EQ(b.cap(), 8);
    m.choose("Workday Ends: 5 PM > 6 PM");
    EXPECT_EQ(b.workEnd(), 18);
    m.choose("Weekends Are Reset Days");
    EXPECT_FALSE(b.weekendsOff());
    EXPECT_EQ(m.renders, 3);

    // The activities file: written when missing, then opened.
    m.choose("Edit Activities File\u2026");
    EXPECT_EQ(m.opened, QStringList{b.catalogURL()});
    EXPECT_TRUE(QFile::exists(b.catalogURL()));
}

TEST(StatusMenu, MeetingCalendarsToggleByIdAndRefusedAccessSaysWhereToLook) {
    MenuRig m;
    m.rig.ding.calendarList = {{"/cal/a", "Family & Friends", "phone", false}, {"/cal/b", "Work", "", true}};
    m.start();
    m.choose("My Meeting Calendars > Family && Friends  \u00B7  phone");
    m.choose("My Meeting Calendars > Work");
    EXPECT_TRUE(m.rig.ding.calls.contains("setMeetingCalendar(/cal/a,true)"));
    EXPECT_TRUE(m.rig.ding.calls.contains("setMeetingCalendar(/cal/b,false)"));
    m.menu->opening();
    EXPECT_TRUE(m.find("My Meeting Calendars > Family && Friends  \u00B7  phone")->isChecked());
    EXPECT_FALSE(m.find("My Meeting Calendars > Work")->isChecked());
    // An id of another type is ignored.
    const qsizetype before = m.rig.ding.calls.size();
    m.menu->run(MenuAction::toggleCal, QVariant(7), false);
    EXPECT_EQ(m.rig.ding.calls.size(), before);

    // Without access: the connect entry asks; a refusal ends in a notification.
    m.rig.ding.granted = false;
    m.choose("📅 Connect Calendar\u2026");
    EXPECT_TRUE(m.rig.ding.calls.contains("requestEventAccess"));
    EXPECT_TRUE(m.notifier.shown.isEmpty());
    m.rig.ding.answerAccess(false);
    ASSERT_EQ(m.notifier.shown.size(), 1);
    EXPECT_TRUE(m.notifier.shown[0].second.contains("calendarFolders"));
    EXPECT_TRUE(m.notifier.shown[0].second.contains("Calendars and reminders"));
    // Granted: nothing to say; the next menu lists the calendars.
    m.choose("📅 Connect Calendar\u2026");
    m.rig.ding.answerAccess(true);
    EXPECT_EQ(m.notifier.shown.size(), 1);
    m.menu->opening();
    EXPECT_TRUE(m.find("My Meeting Calendars > Work"));
    EXPECT_FALSE(m.find("📅 Connect Calendar\u2026"));
}

// A sandbox asks for no calendar access at start; its "Connect Calendar…"
// asks all the same, for the calendars of the sandbox's own settings.
TEST(StatusMenu, InASandboxConnectCalendarStillAsks) {
    MenuRig m;
    m.sandbox = true;
    m.rig.ding.granted = false;
    m.start();
    EXPECT_TRUE(m.rig.ding.calls.contains("markAccessAsked"));
    EXPECT_FALSE(m.rig.ding.calls.contains("requestAccess")) << "nothing asked at start";
    m.choose("📅 Connect Calendar\u2026");
    EXPECT_TRUE(m.rig.ding.calls.contains("requestEventAccess"));
}

TEST(StatusMenu, GuardWithoutX11IsShownOffAndDoesNothing) {
    MenuRig m;
    m.guard.up = false;
    m.start();
    EXPECT_FALSE(m.find("Focus Guard (work apps only)")->isEnabled());
    EXPECT_TRUE(m.find("Needs an X11 session"));
    m.menu->run(MenuAction::toggleGuard, {}, false);
    EXPECT_TRUE(m.guard.calls.isEmpty());
}

TEST(StatusMenu, TheControllerMakesItsTestModesForTheDingTestWithoutTheFlag) {
    DayRig rig;
    rig.start();
    rig.app->testDing();
    EXPECT_EQ(rig.modes.calls, QStringList{"testDing"});
}

// For a look: the menu and its work-length submenu as images beside the test
// ("status-menu.png", "status-menu-work-length.png").
TEST(StatusMenu, RendersToImages) {
    MenuRig m;
    m.rig.ding.calendarList = {{"/cal/a", "Family", "phone", false}, {"/cal/b", "Work", "work", true}};
    m.start();
    m.rig.app->startWork();
    m.menu->opening();
    m.qmenu.adjustSize();
    const QImage menu = m.qmenu.grab().toImage();
    ASSERT_FALSE(menu.isNull());
    EXPECT_GT(menu.height(), menu.width());
    EXPECT_TRUE(menu.save(QStringLiteral("status-menu.png")));
    QMenu *sub = m.find("Work Length: 5 min")->menu();
    sub->adjustSize();
    EXPECT_TRUE(sub->grab().toImage().save(QStringLiteral("status-menu-work-length.png")));
}

// The start at login in a temporary config folder.
struct AutostartHome {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    AutostartHome() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    ~AutostartHome() {
        if (saved.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
    }
    QString entry() const { return dir.filePath("autostart/wrenfield.desktop"); }
    void write(const QByteArray &text) const {
        QDir().mkpath(dir.filePath("autostart"));
        QFile f(entry());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

TEST(XdgAutostart, TheEntryFileSaysWhetherItIsOn) {
    AutostartHome home;
    XdgAutostart login(QStringLiteral("/opt/my apps/wrenfield"));
    EXPECT_EQ(XdgAutostart::entryPath(), home.entry());
    EXPECT_FALSE(login.enabled());

    EXPECT_TRUE(login.setEnabled(true));
    EXPECT_TRUE(login.enabled());
    QFile f(home.entry());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/wrenfield\"\n"));
    EXPECT_FALSE(QDir(home.dir.filePath("autostart")).entryList(QDir::Files).size() > 1);  // no temporary left

    EXPECT_TRUE(login.setEnabled(false));
    EXPECT_FALSE(QFile::exists(home.entry()));
    EXPECT_TRUE(login.setEnabled(false));  // already off

    struct Row {
        const char *text;
        bool on;
    };
    const Row rows[] = {
        {"[Desktop Entry]\nExec=wrenfield\n", true},
        {"[Desktop Entry]\nExec=wrenfield\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=wrenfield\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const Row &r : rows) {
        home.write(r.text);
        EXPECT_EQ(login.enabled(), r.on) << r.text;
    }
    // An entry the desktop turned off is replaced by an enabled one.
    EXPECT_TRUE(login.setEnabled(true));
    EXPECT_TRUE(login.enabled());
}

TEST(StatusMenu, LaunchAtLoginChangesTheEntryExceptInASandbox) {
    AutostartHome home;
    XdgAutostart login(QStringLiteral("/usr/bin/wrenfield"));
    for (const bool sandbox : {false, true}) {
        SCOPED_TRACE(sandbox ? "sandbox" : "normal");
        DayRig rig;
        rig.start();
        FakeNotifier notifier;
        StatusMenuSetters setters(*rig.brain, *rig.app, rig.ding, login, notifier, sandbox, {});
        StatusMenu menu({*rig.brain, *rig.app, rig.ding, login, setters, nullptr, {}});
        const bool was = login.enabled();
        EXPECT_EQ(menu.snapshot().loginEnabled, was);
        menu.run(MenuAction::toggleLogin, {}, was);
        EXPECT_EQ(login.enabled(), sandbox ? was : !was);
        EXPECT_EQ(menu.snapshot().loginEnabled, login.enabled());
    }
    EXPECT_TRUE(QFile::exists(home.entry()));  // on from the first round, kept by the sandbox
}

}  // namespace
