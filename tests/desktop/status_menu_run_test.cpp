// The status menu as a tray host sees it: the real program on an X server and
// a session bus of the test's own, a status-notifier host that reads the menu
// over D-Bus (com.canonical.dbusmenu) without ever announcing that it opens
// it, and chooses "Pause".

#include "desktop/menu_host.h"
#include "desktop/morning_today.h"
#include "desktop/test_servers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

// Runs the built program against a private X server and session bus and plays the tray host for
// it. The test starts both servers, puts its host on the bus, seeds the settings file and then
// launches the program, in that order, because each step needs the one before. From there it works
// from outside: it polls the menu over D-Bus until the running block shows, chooses an entry, and
// confirms the result in the settings file and in the next menu.
struct MenuRun {
    // Members are destroyed in reverse order, so the program goes first, then its bus and X
    // server, and the folder it writes to last. Keep the program below the others.
    QTemporaryDir home;
    PrivateX x;
    PrivateBus bus;
    OwnProcess program;

    QString sandbox() const { return home.filePath("sandbox"); }
    QString suiteFile() const { return QDir(sandbox()).filePath("com.kestiv.wrenfield.sandbox.json"); }

    // Must run before start, so that the program finds these values at launch. Each value is
    // wrapped in an object naming its type, such as {"int": 25}. The file is closed when the
    // function returns.
    void seed(const QJsonObject &values) {
        QDir().mkpath(sandbox());
        QFile f(suiteFile());
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{"values", values}, {"wrenfieldDefaults", 1}}).toJson());
    }
    // Reads the file anew on each call. A missing or half-written file gives an empty string, so a
    // caller that polls simply tries again.
    QString storedStage() const {
        QFile f(suiteFile());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QJsonObject v = QJsonDocument::fromJson(f.readAll()).object().value("values").toObject();
        return v.value("stage").toObject().value("string").toString();
    }
    // Call it after the X server and the bus are up, since their addresses are copied into the
    // environment here.
    void start(const QStringList &args) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home.path());
        e.insert("XDG_CONFIG_HOME", home.filePath("config"));
        e.insert("XDG_DATA_HOME", home.filePath("data"));
        e.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QDir().mkpath(home.filePath("runtime"));
        // The XDG runtime folder has to be accessible to its owner alone, so the group and other
        // bits are cleared.
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        e.insert("DISPLAY", x.display());
        e.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        e.insert("QT_QPA_PLATFORM", "xcb");
        // Together with the xcb platform above, this keeps the program on the test's X server even
        // when the tests run in a Wayland session.
        e.remove("WAYLAND_DISPLAY");
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(WF_PROGRAM, args, e);
    }
};

TEST(StatusMenuOnTheBus, AHostReadsTheMenuAndChoosesPause) {
    // At most two passes: the second happens when the day changed during the first. Each pass
    // builds a new MenuRun with its own servers and folder.
    for (int attempt = 1;; ++attempt) {
        MenuRun run;
        ASSERT_TRUE(run.home.isValid() && run.x.start() && run.bus.start());
        auto c = QDBusConnection::connectToBus(run.bus.address(), "menu-host");
        MenuHost host;
        ASSERT_TRUE(host.serve(c));

        // A set-up user in classic mode, morning done, a 25-minute block started at launch.
        const MorningToday morning;
        // With weekends worked, no evening lock and an end hour of 24, the result does not hang on
        // the weekday or hour of the run.
        run.seed({{"workMode", QJsonObject{{"string", "classic"}}},
                  {"setupDone", QJsonObject{{"bool", true}}},
                  {"morningDay", morning.value()},
                  {"weekendsOff", QJsonObject{{"bool", false}}},
                  {"eveningLock", QJsonObject{{"bool", false}}},
                  {"workEnd", QJsonObject{{"int", 24}}},
                  {"work", QJsonObject{{"int", 25}}}});
        run.start({"--sandbox", run.sandbox(), "--go"});

        ASSERT_TRUE(waitFor([&] { return !host.items_.isEmpty(); }, 10000)) << "no tray item registered";
        const QString item = host.items_.first();
        const QString path = itemProperty(c, item, "Menu").value<QDBusObjectPath>().path();
        ASSERT_FALSE(path.isEmpty());

        // The host never says it opens the menu: the running block's entries arrive anyway.
        std::optional<MenuNode> menu;
        const bool running = waitFor(
            [&] {
                menu = menuLayout(c, item, path);
                return menu && menu->find("Pause");
            },
            10000);
        // If midnight falls between seeding and reading, the stored morningDay is yesterday's and
        // the block may not run. That excuses one failure; any other goes on to the assertion
        // below.
        if (!running && attempt == 1 && morning.dayChanged()) {
            // QtDBus keeps connections by name, so without this the next pass would get the old
            // bus back under "menu-host".
            QDBusConnection::disconnectFromBus("menu-host");
            continue;
        }
        ASSERT_TRUE(running) << "no Pause entry in the menu";
        for (const char *entry : {"Take Break Now", "Reset", "Quit Wrenfield", "Launch at Login", "Settings…"})
            EXPECT_TRUE(menu->find(QString::fromUtf8(entry))) << entry;
        const MenuNode *length = menu->find("Work Length: 25 min");
        ASSERT_TRUE(length);
        // The six lengths on offer: 1, 3, 5, 10, 15 and 25 min.
        EXPECT_EQ(length->children.size(), 6);
        const MenuNode *ticked = length->find("25 min");
        ASSERT_TRUE(ticked);
        EXPECT_EQ(ticked->props.value("toggle-state").toInt(), 1);

        // The host chooses "Pause".
        chooseMenuEntry(c, item, path, *menu->find("Pause"));
        // The settings file shows that the choice reached the program's state and not just its
        // menu.
        EXPECT_TRUE(waitFor([&] { return run.storedStage() == "workPaused"; }, 10000))
            << "stage is " << run.storedStage().toStdString();
        // The next reading offers "Resume".
        EXPECT_TRUE(waitFor(
            [&] {
                menu = menuLayout(c, item, path);
                return menu && menu->find("Resume");
            },
            10000));

        QDBusConnection::disconnectFromBus("menu-host");
        return;
    }
}

}  // namespace
