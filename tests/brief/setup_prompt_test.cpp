// The setup prompt, for an app folder whose path holds blanks; the folder's
// path quoted for the shell in the command the user's AI runs.

#include "brief/setup/setup_prompt.h"
#include "golden.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SetupPrompt, MatchesTheGoldenFileForAPathWithBlanks) {
    const QString prompt = AISetup::setupPrompt("/home/sam/My Files/wren field/");
    expectGolden("setup-prompt.txt", prompt.toUtf8());
    const QStringList lines = prompt.split('\n');
    ASSERT_EQ(lines.size(), 113);
    EXPECT_TRUE(prompt.endsWith("offer to."));
    EXPECT_EQ(lines[9], "  /home/sam/My Files/wren field");
    EXPECT_TRUE(lines[90].startsWith("Save the JSON as /home/sam/My Files/wren field/setup.json. "));
    EXPECT_TRUE(lines[90].contains(" in /home/sam/My Files/wren field/setup-status.json: "));
    EXPECT_TRUE(lines[99].startsWith("2. Write /home/sam/My Files/wren field/brief.sh. "));
    EXPECT_EQ(lines[104], "     touch '/home/sam/My Files/wren field/brief.run-now'");
    EXPECT_EQ(lines[44].indexOf("//"), 52);
}

// The buttons it sends the user to are named as the windows name them: the
// first-run window's "Open Wrenfield" (after an import) and "Paste chat AI
// answer", and the brief card's "Copy Prompt".
TEST(SetupPrompt, NamesTheButtonsAsTheWindowsShowThem) {
    const QStringList lines = AISetup::setupPrompt("/home/sam/wren").split('\n');
    ASSERT_EQ(lines.size(), 113);
    EXPECT_TRUE(lines[109].endsWith("Then tell me to go back to Wrenfield and press \"Open Wrenfield\"."))
        << lines[109].toStdString();
    EXPECT_TRUE(lines[112].contains("then press \"Paste chat AI answer\" in Wrenfield's welcome window."))
        << lines[112].toStdString();
    EXPECT_TRUE(lines[112].contains("each morning Wrenfield has a \"Copy Prompt\" button;"))
        << lines[112].toStdString();
    for (const char *gone : {"Let's go", "Paste a chat AI's answer", "Copy today's request"})
        EXPECT_FALSE(lines.join('\n').contains(gone)) << gone;
}

// Whatever the folder's name holds, the command the AI runs touches exactly
// that file and runs nothing else: the shell is given the path as one word.
TEST(SetupPrompt, TheTouchCommandQuotesTheFolderForTheShell) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case {
        const char *name;
        QString folder;  // under the temporary folder
        QString quoted;  // the quoted trigger path, with <T> for the temporary folder
    };
    const QList<Case> cases = {
        {"blanks", "My Files/wren field", "'<T>/My Files/wren field/brief.run-now'"},
        {"a command substitution", "w$(touch pwned)", "'<T>/w$(touch pwned)/brief.run-now'"},
        {"backticks", "w`touch pwned`", "'<T>/w`touch pwned`/brief.run-now'"},
        {"a double quote", "say \"hi\"", "'<T>/say \"hi\"/brief.run-now'"},
        {"a single quote", "Sam's", "'<T>/Sam'\\''s/brief.run-now'"},
        {"a quote at each end", "'x'", "'<T>/'\\''x'\\''/brief.run-now'"},
        {"a dollar and a backslash", "a$HOME\\b", "'<T>/a$HOME\\b/brief.run-now'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tmp.filePath(c.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        QString quoted = c.quoted;
        quoted.replace("<T>", tmp.path());
        const QStringList lines = AISetup::setupPrompt(folder).split('\n');
        ASSERT_EQ(lines.size(), 113);
        EXPECT_EQ(lines[104].toStdString(), ("     touch " + quoted).toStdString());
        EXPECT_EQ(AISetup::shellQuoted(folder + "/brief.run-now"), quoted);

        // Run as the AI would: in the temporary folder, by /bin/sh.
        QProcess sh;
        sh.setWorkingDirectory(tmp.path());
        sh.start("/bin/sh", {"-c", lines[104].trimmed()});
        ASSERT_TRUE(sh.waitForFinished(10000));
        EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + "/brief.run-now"));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("pwned")));
        EXPECT_FALSE(QFileInfo::exists(folder + "/pwned"));
    }
}
