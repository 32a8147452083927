// "wrenfield --house-selftest" as a user runs it: offscreen, with a home and
// XDG folders of the test's own and a private session bus, and again in a
// sandbox. The report lands in the data folder, the shared calendar is made in
// the default calendar folder, and the test's events are gone again.

#include "desktop/test_servers.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

namespace {

// Under "--sandbox DIR" the self-test first connects the sandbox's own
// calendars (a sandbox connects none at start) and works in DIR alone.
TEST(HouseSelfTestRun, ReportsTheRoomBlockedAndLeavesTheCalendarClean) {
    for (const bool sandboxed : {false, true}) {
        SCOPED_TRACE(sandboxed ? "in a sandbox" : "on the user's data");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        PrivateBus bus;
        ASSERT_TRUE(bus.start());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // A zone where it is now past noon and before two: within the rooms' hours.
        const int ahead = 12 - QDateTime::currentDateTimeUtc().time().hour();
        env.insert("TZ", ahead == 0 ? QString("Etc/GMT")
                                    : QString("Etc/GMT%1%2").arg(ahead > 0 ? '-' : '+').arg(std::abs(ahead)));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");

        const QString userData = home.filePath("data/Wrenfield");
        const QString dataDir = sandboxed ? home.filePath("sandbox") : userData;
        QStringList args{"--house-selftest"};
        if (sandboxed) args = QStringList{"--sandbox", dataDir} + args;
        OwnProcess program;
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(WF_PROGRAM, args, env);

        const QString report = QDir(dataDir).filePath("house-selftest.txt");
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(report); }, 30000)) << "no report was written";
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
        EXPECT_EQ(lines[0], "calendar: Wrenfield Home on calendars");
        static const QRegularExpression readBack(R"re(^read back: \["(\S+) live"\] live: \["Tester: (.+)"\]$)re");
        const auto m = readBack.match(lines[1]);
        ASSERT_TRUE(m.hasMatch()) << lines[1].toStdString();
        EXPECT_EQ(lines[2], "expected room blocked: " + m.captured(1) + "; draw pool has it: false");
        EXPECT_TRUE(lines[3].startsWith("own claim id: ") && lines[3].endsWith(".ics (skipped on read as mine)"))
            << lines[3].toStdString();

        // The shared calendar exists, once, holding no event.
        const QString calendars = QDir(dataDir).filePath("calendars");
        QStringList titles;
        int events = 0;
        for (const QFileInfo &dir : QDir(calendars).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(dir.filePath() + "/displayname");
            if (name.open(QIODevice::ReadOnly)) titles << QString::fromUtf8(name.readAll()).trimmed();
            if (titles.value(titles.size() - 1) == "Wrenfield Home")
                events = int(QDir(dir.filePath()).entryList({"*.ics"}, QDir::Files).size());
        }
        EXPECT_EQ(titles.count("Wrenfield Home"), 1) << titles.join(" | ").toStdString();
        EXPECT_EQ(events, 0);
        if (sandboxed) EXPECT_FALSE(QFileInfo::exists(userData)) << "a sandbox touched the user's data folder";

        // The self-test leaves the program running.
        EXPECT_EQ(program.process().state(), QProcess::Running);
        ::kill(pid_t(program.process().processId()), SIGTERM);
        EXPECT_TRUE(program.process().waitForFinished(8000));
        EXPECT_EQ(program.process().exitCode(), 0);
    }
}

}  // namespace
