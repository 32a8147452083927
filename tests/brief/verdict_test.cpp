// How an ended run is judged from what the script left at WRENFIELD_OUT: only
// a brief the reader can show is taken.

#include "brief/run_verdict.h"
#include "brief/written_brief.h"
#include "model/file_limits.h"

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
