// "--print-setup-prompt" run on the real program: the prompt for the sandbox
// folder and one line feed on stdout, status 0, and no window (there is no
// display to open one on).

#include "brief/setup/setup_prompt.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WF_PROGRAM
#error "WF_PROGRAM names the wrenfield executable"
#endif

TEST(PrintSetupPrompt, PrintsThePromptForTheSandboxFolderAndStops) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/my sandbox";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");  // a window would need a display, and there is none
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
    p.setProcessEnvironment(env);
    p.start(WF_PROGRAM, {"--sandbox", dir, "--print-setup-prompt"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(),
              (AISetup::setupPrompt(dir) + "\n").toStdString());
}
