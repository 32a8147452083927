// How an ended run is judged from what the script left at WRENFIELD_OUT: only
// a brief the reader can show is taken.

#include "brief/run_verdict.h"
#include "brief/written_brief.h"
#include "model/file_limits.h"
#include "platform/core/shown_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A run that ended by itself with code 0, having written `bytes` to WRENFIELD_OUT.
RunVerdict::Outcome judgeWritten(const QByteArray &bytes) {
    QTemporaryDir dir;
    const QString runFile = QDir(dir.path()).filePath("briefing.run");
    QFile f(runFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    f.close();
    RunVerdict::Facts facts;
    facts.scriptName = "brief.sh";
    facts.runFile = runFile;
    facts.outFile = QDir(dir.path()).filePath("brief.out");
    facts.ending = RunProcesses::Ending{false, 0};
    // As the keeper saw it when the script ended: the same file.
    facts.briefAtEnd = QByteArray::fromStdString(
        WrittenBrief::look(QFile::encodeName(runFile).constData(), FileLimits::briefBytes).line);
    return RunVerdict::judge(facts);
}

// Each range of characters that show nothing, at both of its ends and just
// beyond them (where a space may follow): a slip at one end of one range is a brief judged wrongly.
TEST(RunVerdict, EachRangeOfCharactersThatShowNothingEndsWhereItShould) {
    const struct Range {
        char32_t first, last;
    } ranges[] = {
        {0x00ad, 0x00ad},   {0x034f, 0x034f},   {0x061c, 0x061c},   {0x115f, 0x1160}, {0x17b4, 0x17b5},
        {0x180b, 0x180f},   {0x200b, 0x200f},   {0x202a, 0x202e},   {0x2060, 0x206f}, {0x3164, 0x3164},
        {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0},   {0xfff0, 0xfff8}, {0x1bca0, 0x1bca3},
        {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
    };
    for (const Range &r : ranges) {
        SCOPED_TRACE(QString::number(r.first, 16).toStdString());
        EXPECT_TRUE(ShownText::invisible(r.first));
        EXPECT_TRUE(ShownText::invisible(r.last));
        // Beyond them, only a space or a control character shows nothing.
        for (const char32_t beyond : {r.first - 1, r.last + 1}) {
            const QChar::Category c = QChar::category(beyond);
            const bool space = c == QChar::Separator_Space || c == QChar::Separator_Line ||
                               c == QChar::Separator_Paragraph || c == QChar::Other_Control;
            EXPECT_EQ(ShownText::invisible(beyond), space) << std::hex << unsigned(beyond);
        }
    }
}

}  // namespace

TEST(RunVerdict, AWrittenBriefIsTakenOnlyWhenItIsTextThatShows) {
    const QString notText = "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (it is not UTF-8 text)";
    auto nothingShows = [](int bytes) {
        return QString(
                   "brief.sh wrote only white space or invisible characters to WRENFIELD_OUT (%1 bytes), "
                   "not a brief")
            .arg(bytes);
    };
    const QByteArray title = "# Monday, gently, with a long enough title\n";  // 43 bytes
    const QByteArray zwsp = "\u200b";                                         // 3 bytes
    struct Case {
        const char *name;
        QByteArray bytes;
        QString failure;  // empty: taken as the brief
    } cases[] = {
        {"text", title, ""},
        {"text with a character of two bytes", "# Caf\u00e9 au lait, with a long enough title\n", ""},
        {"the same in Latin-1", "# Caf\xe9 au lait, with a long enough title\n", notText},
        {"a character cut at the end", title + "\xc3", notText},
        {"a character cut at the start", "\xa9" + title, notText},
        {"an overlong encoding", title + "\xc0\xaf", notText},
        {"an encoded surrogate", title + "\xed\xa0\x80", notText},
        {"only zero-width spaces", zwsp.repeated(14), nothingShows(42)},
        {"only zero-width spaces and one letter", zwsp.repeated(14) + "x", ""},
        {"only zero-width spaces and one emoji", zwsp.repeated(14) + "\U0001F31E", ""},
        {"invisible characters of every kind and white space",
         "\ufeff \u00a0\u00ad\u034f\u115f\u180e\u200c\u200d\u200e\u202e\u2060\u2066\u3164\ufe0f\uffa0\t\r\n"
         "\u2028\x01\x1b\U000E0001\U000E0041\U000E0100",
         nothingShows(63)},
        {"white space only", QByteArray(60, ' '), nothingShows(60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunVerdict::Outcome o = judgeWritten(c.bytes);
        EXPECT_EQ(o.failure.toStdString(), c.failure.toStdString());
        EXPECT_EQ(o.brief.has_value(), c.failure.isEmpty());
        if (o.brief) EXPECT_EQ(*o.brief, c.bytes);
    }
}
