// The app folder's files under faults: a full disk, a folder that can't be
// written, files that are no regular files or far too large, damaged files met
// again at the next start. The program carries on and says what happened.
#include "brain_fixture.h"
#include "file_faults.h"

#include "engine/starter.h"

namespace {

// A history whose file takes about 8 KB: smaller than Qt's write buffer.
QList<Done> aBusyMonth(const QDateTime &now) {
    QList<Done> list;
    for (int i = 0; i < 75; ++i) {
        Done d;
        d.id = QStringLiteral("walk-around-the-block-%1").arg(i);
        d.category = QStringLiteral("move");
        d.at = now.addSecs(-i * 3600);
        d.completed = true;
        list.append(d);
    }
    return list;
}

int countOf(const QString &text, const QString &what) { return text.count(what); }

TEST_F(BrainTest, AFullDiskLeavesTheHistoryFileWhole) {
    Brain &b = make();
    b.setHistory({done("walk", monday10(), true)});
    b.saveHistory();
    const QByteArray old = read("history.json");
    const QList<Done> busy = aBusyMonth(monday10());
    ASSERT_GT(encodeHistory(busy)->size(), 6000);
    ASSERT_LT(encodeHistory(busy)->size(), 12000);
    EXPECT_EQ(inChildWithFileSizeLimit(4096,
                                       [&] {
                                           b.setHistory(busy);
                                           b.saveHistory();
                                           return 0;
                                       }),
              0);
    EXPECT_EQ(read("history.json"), old);
}

TEST_F(BrainTest, SavesIntoAFolderThatCantBeWrittenAreSaidOnceAndTheDayIsSavedWhenItCanBe) {
    // The app folder gives way to a plain file: every save fails, as in a
    // read-only folder, for root as well.
    const QString dir = path("app");
    brain = std::make_unique<Brain>(store, dir, clock, ding, 60.0, Cal::current());
    Brain &b = *brain;
    b.setHistory({done("walk", monday10(), true)});
    b.saveHistory();
    ASSERT_TRUE(QDir().rename(dir, path("app-away")));
    write("app", "a plain file");

    testing::internal::CaptureStderr();
    b.setHistory(b.history() + QList<Done>{done("stretch", monday10().addSecs(600), true)});
    b.saveHistory();
    b.addTodo("call the plumber", false);
    b.setHistory(b.history() + QList<Done>{done("tea", monday10().addSecs(1200), false)});
    b.saveHistory();
    b.addTodo("water the plants", false);
    const QString failing = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(countOf(failing, "\n"), 2) << qPrintable(failing);
    EXPECT_EQ(countOf(failing, dir + "/history.json"), 1) << qPrintable(failing);
    EXPECT_EQ(countOf(failing, dir + "/todos.json"), 1) << qPrintable(failing);
    EXPECT_TRUE(failing.contains("Not a directory")) << qPrintable(failing);

    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().rename(path("app-away"), dir));
    testing::internal::CaptureStderr();
    b.saveHistory();
    b.saveHistory();
    const QString recovered = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(recovered, QStringLiteral("wrenfield: %1/history.json is saved again\n").arg(dir));
    const auto saved = decodeHistory(read("app/history.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3);
}

TEST_F(BrainTest, UnreadableFilesAreCopiedAsideAndSaidOnceWithWhatStandsIn) {
    ASSERT_TRUE(makeFifo(path("history.json")));  // no writer: a blocking read would hang the start
    write("work.json", "[{\"start\": ");
    ASSERT_TRUE(makeLargeFile(path("todos.json"), SafeFiles::maxFileBytes + 1, "["));
    writeCatalog(Catalog{});

    testing::internal::CaptureStderr();
    Brain &b = make();
    b.catalogRead();
    b.catalogRead();
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(b.history().isEmpty() && b.work().isEmpty() && b.todos().isEmpty());
    EXPECT_EQ(b.catalog(), Engine::starterCatalog(clock.now()));

    const struct {
        const char *file, *reason, *copy, *standIn;
    } expected[] = {
        {"history.json", "not a regular file", "could not be copied aside", "the break history starts empty"},
        {"work.json", "it does not decode", "a copy is kept at ", "the work sessions start empty"},
        {"todos.json", "larger than 64 MiB", "a copy is kept at ", "the to-do list starts empty"},
        {"activities.json", "it holds no activities", "a copy is kept at ", "the starter catalog stands in"},
    };
    const QStringList lines = said.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 4) << qPrintable(said);
    for (const auto &e : expected) {
        const QStringList about = lines.filter(path(e.file) + " ");
        ASSERT_EQ(about.size(), 1) << e.file << "\n" << qPrintable(said);
        for (const char *part : {e.reason, e.copy, e.standIn})
            EXPECT_TRUE(about[0].contains(part)) << qPrintable(about[0]);
    }
    EXPECT_TRUE(lines.filter("work.json").join("").contains(path("work.broken.json")));
    EXPECT_EQ(read("work.broken.json"), QByteArray("[{\"start\": "));
    EXPECT_EQ(QFileInfo(path("todos.broken.json")).size(), SafeFiles::maxFileBytes + 1);

    // The FIFO that could not be copied is never replaced, and saying so once is enough.
    testing::internal::CaptureStderr();
    b.setHistory({done("walk", monday10(), true)});
    b.saveHistory();
    b.saveHistory();
    EXPECT_EQ(countOf(QString::fromStdString(testing::internal::GetCapturedStderr()), "history.json"), 1);
    EXPECT_TRUE(QFileInfo::exists(path("history.json")) && !QFileInfo(path("history.json")).isFile());
}

TEST_F(BrainTest, AnUnchangedBrokenCatalogIsCopiedOnceAcrossStarts) {
    write("activities.json", "{ not json");
    for (int start = 0; start < 3; ++start) {
        Brain &b = make();
        EXPECT_TRUE(b.catalogRead().fallback);
    }
    EXPECT_EQ(QDir(tmp.path()).entryList({"activities.broken*"}), QStringList{"activities.broken.json"});
}

}  // namespace
