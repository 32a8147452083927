// The chat path: the request on the clipboard, the answer back from it.

#include "brief/chat_brief.h"
#include "brief/chat_texts.h"
#include "brief/prompts.h"
#include "brief_day.h"
#include "fake_clipboard.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct ChatDay : BriefDay {
    FakeClipboard clipboard;
    int contextWrites = 0;
    // Declared after the clipboard and the counter, since members are built in order and the chat
    // is handed both. The callback puts the file before calling written(), because the request
    // quotes what the file holds.
    ChatBrief chat{*brain, clipboard, [this](std::function<void()> written) {
                       ++contextWrites;
                       put("context.json", "{\n    \"date\": \"2026-12-14\"\n}\n");
                       written();
                   }};
};
const QString kBrief = QStringLiteral("# Monday\n## Word of the day\n**Serendipity**: a happy accident.");
}  // namespace

TEST(ChatBrief, TheRequestCarriesNameStyleRulesAndFreshData) {
    ChatDay day;
    day.chat.copyRequest();
    ASSERT_TRUE(day.clipboard.content);
    const QString request = *day.clipboard.content;
    EXPECT_EQ(day.contextWrites, 1);
    EXPECT_TRUE(request.startsWith("Write my Wrenfield morning brief for today. I'll read it"));
    EXPECT_TRUE(request.contains("How I want it:\n" + Brief::fallbackStyle + "\n\n" + Brief::format + " Reply with"));
    // The file's own last newline is kept, which leaves the empty line before the closing fence.
    EXPECT_TRUE(request.endsWith("alreadyUsed):\n```json\n{\n    \"date\": \"2026-12-14\"\n}\n\n```"));
    EXPECT_EQ(day.brain->briefMsg(), Brief::copiedLine);

    day.defaults.setString("personName", "Sam");
    // Name and style are looked up on each copy: the same chat picks both up the second time. The
    // style is trimmed before it goes between the heading and the blank line.
    day.put("brief-style.md", "\n Short and kind. \n");
    day.chat.copyRequest();
    EXPECT_TRUE(day.clipboard.content->startsWith("Write my Wrenfield morning brief for today, Sam. I'll"));
    EXPECT_TRUE(day.clipboard.content->contains("How I want it:\nShort and kind.\n\n"));
}

TEST(ChatBrief, PastedTexts) {
    struct Case {
        const char *name;
        std::optional<QString> clipboard;
        QString message;
        std::optional<QString> saved;  // today's brief afterwards
    };
    // Two characters and 38 more make exactly 40, the longest text still refused; the case with
    // one more "b" makes 41 and is saved.
    const QString forty = "# " + QString(38, 'a');
    // In the case of fence lines only, the raw text is well over 40 characters, but without fences
    // and outer blanks a single "x" remains, so length is judged after the clean-up.
    const QList<Case> cases = {
        {"no text on the clipboard", std::nullopt, Brief::nothingToPasteLine, std::nullopt},
        {"40 characters after trimming", "\n  " + forty + "  \n", Brief::nothingToPasteLine, std::nullopt},
        {"41 characters", "\n" + forty + "b\n", "", forty + "b"},
        {"a fence with a language word", "```markdown\n" + kBrief + "\n```\n", "", kBrief},
        {"fence lines only", "```markdown\n\n```\n```\n" + QString(40, ' ') + "x\n```", Brief::nothingToPasteLine,
         std::nullopt},
        {"fences inside an unfenced answer stay", kBrief + "\n```\ncode\n```", "", kBrief + "\n```\ncode\n```"},
        {"the request itself", Brief::briefRequest(std::nullopt, "{}", ""), Brief::requestNotAnswerLine, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new day for each case, so a brief saved by one cannot pass for the result of the next.
        ChatDay day;
        day.clipboard.content = c.clipboard;
        day.chat.paste();
        EXPECT_EQ(day.brain->briefMsg(), c.message);
        EXPECT_EQ(day.brain->briefing(), c.saved);
        EXPECT_EQ(day.has(QFileInfo(day.brain->briefingURL()).fileName()), c.saved.has_value());
    }
}

TEST(ChatBrief, APasteReplacesTheScriptsBriefAndTheRequestLeavesItAlone) {
    ChatDay day;
    const QString file = QFileInfo(day.brain->briefingURL()).fileName();
    day.put(file, "# From the script\n## Word\n**Petrichor** after the rain, today.\n");
    day.chat.copyRequest();
    // The clipboard still holds the request from the line above. Refusing it must also leave the
    // saved brief untouched.
    day.chat.paste();  // the request pasted back
    EXPECT_EQ(day.brain->briefMsg(), Brief::requestNotAnswerLine);
    EXPECT_TRUE(day.read(file).startsWith("# From the script"));
    day.clipboard.content = kBrief + "\n\n";
    day.chat.paste();
    EXPECT_EQ(QString::fromUtf8(day.read(file)), kBrief);
    EXPECT_EQ(day.brain->briefing(), kBrief);
}

TEST(ChatBrief, APasteThatCannotBeSavedSaysSo) {
    ChatDay day;
    // A folder at that path makes opening it as a file for writing fail.
    ASSERT_TRUE(QDir().mkpath(day.brain->briefingURL()));  // a folder where the brief goes
    day.clipboard.content = kBrief;
    day.chat.paste();
    EXPECT_EQ(day.brain->briefMsg(), Brief::pasteNotSavedLine);
    EXPECT_FALSE(day.brain->briefing().has_value());
}

// Today's brief as a link to a file elsewhere: the paste is not written
// through it (the file it points to stays), and the user is told.
TEST(ChatBrief, APasteIsNeverWrittenThroughALink) {
    ChatDay day;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("mine.md");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# Mine\n");
    f.close();
    ASSERT_TRUE(QFile::link(target, day.brain->briefingURL()));
    day.clipboard.content = kBrief;
    day.chat.paste();
    EXPECT_EQ(day.brain->briefMsg(), Brief::pasteNotSavedLine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "# Mine\n");
    // The link must also survive as a link, not be replaced by a regular file with the pasted
    // text.
    EXPECT_TRUE(QFileInfo(day.brain->briefingURL()).isSymLink());
}
