// The setup prompt, for an app folder whose path holds blanks.

#include "brief/setup/setup_prompt.h"
#include "golden.h"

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
    EXPECT_EQ(lines[104], "     touch \"/home/sam/My Files/wren field/brief.run-now\"");
    EXPECT_EQ(lines[44].indexOf("//"), 52);
}
