// How an ended run is judged from what the script left at WRENFIELD_OUT: only
// a brief the reader can show is taken.

#include "brief/run_verdict.h"
#include "brief/written_brief.h"
#include "model/file_limits.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A run that ended by itself with code 0, having written `bytes` to
// WRENFIELD_OUT, or (with `printed`) having printed them and written nothing.
RunVerdict::Outcome judge(const QByteArray &bytes, bool printed) {
    // The folder is removed when this object goes out of scope, so the verdict has to be reached
    // before the return. A verdict read later would find no files.
    QTemporaryDir dir;
    RunVerdict::Facts facts;
    // The expected failure texts below spell out this name and "brief.out", so a change to either
    // has to be made in both places.
    facts.scriptName = "brief.sh";
    facts.runFile = QDir(dir.path()).filePath("briefing.run");
    facts.outFile = QDir(dir.path()).filePath("brief.out");
    facts.ending = RunProcesses::Ending{false, 0};
    // Only one of the two files is made. For printed bytes the run file stays absent, so the look
    // at it below finds nothing there and the verdict has to come from the output file.
    QFile f(printed ? facts.outFile : facts.runFile);
    // Each case expects either a brief or a failure text, so a set-up failure that gives an
    // outcome with neither fails the test instead of passing for a verdict.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    // QFile buffers what is written. Closing it puts the bytes on disk before the look and the
    // verdict, which open the file by its path.
    f.close();
    // As the keeper saw it when the script ended: the same file.
    facts.briefAtEnd = QByteArray::fromStdString(
        WrittenBrief::look(QFile::encodeName(facts.runFile).constData(), FileLimits::briefBytes).line);
    return RunVerdict::judge(facts);
}
RunVerdict::Outcome judgeWritten(const QByteArray &bytes) { return judge(bytes, false); }
RunVerdict::Outcome judgePrinted(const QByteArray &bytes) { return judge(bytes, true); }

// `text` as `iconv -t UTF-16LE` writes it: no byte order mark.
QByteArray utf16le(const QString &text) { return QStringEncoder(QStringEncoder::Utf16LE).encode(text); }

}  // namespace

// Each row gives the bytes and the exact failure text, or none if they are to be taken. Length in
// characters is not what decides here: the Chinese row is 20 characters in 44 bytes and is taken.
TEST(RunVerdict, AWrittenBriefIsTakenOnlyWhenItIsTextThatShows) {
    // The reason goes inside the brackets, straight after "text", so it brings its own colon.
    // UTF-16LE gets one because ASCII text written so is still valid UTF-8: "#" becomes the bytes
    // 23 00, and the 00 is reported as U+0000.
    auto notText = [](const QString &why) {
        return "what brief.sh wrote to WRENFIELD_OUT is not taken as the brief (it is not UTF-8 text" + why + ")";
    };
    // Bytes that do not decode as UTF-8 get no further reason. Only a control character in text
    // that does decode is named.
    const QString notUtf8 = notText("");
    // The count is of bytes as written, not of characters. A title of fourteen zero-width spaces
    // is 2 + 14 * 3 = 44.
    auto nothingShows = [](int bytes) {
        return QString(
                   "what brief.sh wrote to WRENFIELD_OUT (%1 bytes) is not a brief: the brief reader shows nothing "
                   "of it (only white space, invisible characters, Markdown markers or headings without lines)")
            .arg(bytes);
    };
    // All ASCII, so a row that adds bad bytes to it fails for those bytes alone. The NUL row adds
    // a QByteArray of one byte, since a plain literal would end at its NUL and add nothing.
    const QByteArray title = "# Monday, gently, with a long enough title\n";  // 43 bytes
    const QByteArray zwsp = "\u200b";                                         // 3 bytes
    struct Case {
        const char *name;
        QByteArray bytes;
        QString failure;  // empty: taken as the brief
    } cases[] = {
        {"text", title, ""},
        {"text with a character of two bytes", "# Caf\u00e9 au lait, with a long enough title\n", ""},
        {"text with tabs and CRLF line ends", "# Monday\r\n## Word\r\n\t**Petrichor** after the rain.\r\n", ""},
        {"Chinese", "# \u4eca\u65e5\u306f\u7a4f\u3084\u304b\n## \u5929\u6c17\n\u5348\u5f8c\u306f\u96e8\n", ""},
        {"Arabic",
         "# \u064a\u0648\u0645 \u0647\u0627\u062f\u0626\n\u0645\u0637\u0631 \u0628\u0639\u062f "
         "\u0627\u0644\u0638\u0647\u0631\n",
         ""},
        {"Korean", "# \uc624\ub298\uc740 \uc870\uc6a9\ud55c \ud558\ub8e8\n\uc624\ud6c4\uc5d0 \ube44\n", ""},
        {"emoji only", "# " + QByteArray("\U0001F31E\u2614\uFE0F\u2615").repeated(4) + "\n", ""},
        {"the same in Latin-1", "# Caf\xe9 au lait, with a long enough title\n", notUtf8},
        {"a character cut at the end", title + "\xc3", notUtf8},
        {"a character cut at the start", "\xa9" + title, notUtf8},
        {"an overlong encoding", title + "\xc0\xaf", notUtf8},
        {"an encoded surrogate", title + "\xed\xa0\x80", notUtf8},
        {"UTF-16 without a byte order mark", utf16le(QString::fromUtf8(title)),
         notText(": it holds the control character U+0000")},
        {"a NUL at the end", title + QByteArray(1, '\0'), notText(": it holds the control character U+0000")},
        {"an escape sequence", "\x1b[1m" + title, notText(": it holds the control character U+001B")},
        {"a form feed", title + "\f", notText(": it holds the control character U+000C")},
        {"only zero-width spaces", zwsp.repeated(14), nothingShows(42)},
        {"only zero-width spaces and one letter", zwsp.repeated(14) + "x", ""},
        {"only zero-width spaces and one emoji", zwsp.repeated(14) + "\U0001F31E", ""},
        {"invisible characters of every kind and white space",
         "\ufeff \u00a0\u00ad\u034f\u115f\u180e\u200c\u200d\u200e\u202e\u2060\u2066\u3164\ufe0f\uffa0\t\r\n"
         "\u2028\U000E0001\U000E0041\U000E0100\uE000\U0010FFFD",
         nothingShows(68)},
        {"noncharacters U+FFFF", QByteArray("\uffff").repeated(20), nothingShows(60)},
        {"noncharacters U+FFFE", QByteArray("\ufffe").repeated(20), nothingShows(60)},
        {"blank braille cells", QByteArray("\u2800").repeated(20), nothingShows(60)},
        {"object replacement characters", QByteArray("\ufffc").repeated(20), nothingShows(60)},
        {"ideographic half fill spaces", QByteArray("\u303f").repeated(20), nothingShows(60)},
        {"a title of zero-width spaces", "# " + zwsp.repeated(14), nothingShows(44)},
        {"a title of 42 asterisks", "# " + QByteArray(42, '*'), nothingShows(44)},
        {"headings without lines", "## Weather\n\n## Calendar\n\n## Focus\n\n## Word of the day\n", nothingShows(54)},
        {"headings without lines under the built-in headline", "# Today's Edition\n## Weather\n## Calendar\n## Focus\n",
         nothingShows(50)},
        {"headings, one with a line", "## Weather\n## Calendar\n## Focus\n## Word\n- Petrichor.\n", ""},
        {"white space only", QByteArray(60, ' '), nothingShows(60)},
    };
    // A row that fails does not stop the loop, and the trace puts its name beside the mismatch.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunVerdict::Outcome o = judgeWritten(c.bytes);
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(o.failure.toStdString(), c.failure.toStdString());
        // A brief and a failure text exclude each other: exactly one of them is there.
        EXPECT_EQ(o.brief.has_value(), c.failure.isEmpty());
        // The brief is the file's bytes unchanged: CRLF line ends, the last newline and zero-width
        // spaces beside a visible letter all stay. The guard keeps an empty optional from being
        // read.
        if (o.brief) EXPECT_EQ(*o.brief, c.bytes);
    }
}

// A printed brief is judged as a written one; output that is no text says so.
TEST(RunVerdict, APrintedBriefIsTakenOnlyWhenItIsTextThatShows) {
    // Length alone does not make printed output a brief. The "Sorry" row has 44 characters before
    // its newline, past the 40 named here, but unlike the rows that are taken it has no heading.
    const QString noBrief =
        "brief.sh didn't print a brief of more than 40 characters (what it printed is in brief.out)";
    // Differs from the written form in its verb and in its end, which tells the user where the
    // output can still be read.
    auto notText = [](const QString &why) {
        return "what brief.sh printed is not taken as the brief (it is not UTF-8 text" + why + "); it is in brief.out";
    };
    // The place of an escape sequence decides. In the chatter before the first heading it is
    // dropped with the chatter, while after the brief's last line it counts as part of the brief
    // and has the whole refused.
    const QByteArray brief = "# Monday, gently\n## Word\n**Petrichor** after the rain.\n";
    struct Case {
        const char *name;
        QByteArray output;
        QString failure;  // empty: `brief` is taken
    } cases[] = {
        {"a brief", brief, ""},
        {"a brief after chatter in colour", "\x1b[32mWriting...\x1b[0m\n" + brief, ""},
        {"a brief with an escape in it", brief + "\x1b[0m\n", notText(": it holds the control character U+001B")},
        {"a brief in UTF-16", utf16le(QString::fromUtf8(brief)), notText(": it holds the control character U+0000")},
        {"a brief in Latin-1", "# Caf\xe9 au lait, with a long enough title\n", notText("")},
        {"no brief", "Sorry, I could not reach the calendar today.\n", noBrief},
        {"a brief of markers", "# " + QByteArray(42, '*') + "\n",
         "what brief.sh printed is not a brief: the brief reader shows nothing of it (only white space, invisible "
         "characters, Markdown markers or headings without lines); it is in brief.out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunVerdict::Outcome o = judgePrinted(c.output);
        EXPECT_EQ(o.failure.toStdString(), c.failure.toStdString());
        EXPECT_EQ(o.brief.has_value(), c.failure.isEmpty());
        if (o.brief) {
            // Compared with the brief and not with the row's output, since the chatter row prints
            // more than is taken: its coloured "Writing..." line must be gone.
            EXPECT_EQ(*o.brief, brief);
        }
    }
}
