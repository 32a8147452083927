// The app folder's files under faults: a full disk, a folder that can't be
// written, files that are no regular files or far too large, damaged files met
// again at the next start. The program carries on and says what happened.
#include "brain_fixture.h"
#include "file_faults.h"

#include "engine/starter.h"
#include "model/file_limits.h"
#include "platform/defaults/save_reports.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>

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

TEST_F(BrainTest, SavesIntoAFolderThatCantBeWrittenAreSaidOnceShownAndWrittenBackWhenSavingWorks) {
    // The app folder gives way to a plain file: every save fails, as in a
    // read-only folder, for root as well.
    const QString dir = path("app");
    brain = std::make_unique<Brain>(store, dir, clock, ding, 60.0, Cal::current());
    Brain &b = *brain;
    QSignalSpy trouble(&b, &Brain::saveTroubleChanged);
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
    EXPECT_TRUE(failing.contains("written as soon as saving works again")) << qPrintable(failing);
    // Shown where the user looks, not only on stderr.
    EXPECT_EQ(trouble.count(), 2);
    EXPECT_TRUE(b.saveTrouble().contains("history.json") && b.saveTrouble().contains("todos.json"))
        << qPrintable(b.saveTrouble());

    // Saving works again: the next save of any file writes back everything
    // held, the to-dos that were never saved again included.
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().rename(path("app-away"), dir));
    testing::internal::CaptureStderr();
    b.saveWork();
    const QString recovered = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(recovered, QStringLiteral("wrenfield: %1/history.json is saved again\nwrenfield: %1/todos.json is saved "
                                        "again\n")
                             .arg(dir));
    const auto saved = decodeHistory(read("app/history.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 3);
    const auto todos = decodeTodos(read("app/todos.json"));
    ASSERT_TRUE(todos);
    EXPECT_EQ(todos->size(), 2);
    EXPECT_TRUE(b.saveTrouble().isEmpty());
    EXPECT_EQ(trouble.count(), 3);
}

TEST_F(BrainTest, WhatAFullDiskKeptFromTheFileIsWrittenAtQuit) {
    // In a child whose files can't grow past 4 KiB (the disk is full): a break
    // is taken, the history can't be saved; the space comes back and nothing
    // else is saved before the program quits.
    Brain &b = make();
    b.setHistory({done("walk", monday10(), true)});
    b.saveHistory();
    const QList<Done> busy = aBusyMonth(monday10());
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        int argc = 1;
        char name[] = "wrenfield";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        b.setHistory(busy);
        b.saveHistory();
        if (!SaveReports::isFailing(path("history.json"))) _exit(1);
        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(101);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        _exit(SaveReports::isFailing(path("history.json")) ? 2 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(decodeHistory(read("history.json")), busy);
}

TEST_F(BrainTest, SavesFailingAtQuitAreSaidAsLost) {
    // Saving never works again: quitting says what is lost, and does not claim otherwise.
    const QString dir = path("app");
    brain = std::make_unique<Brain>(store, dir, clock, ding, 60.0, Cal::current());
    ASSERT_TRUE(QDir().rename(dir, path("app-away")));
    write("app", "a plain file");
    brain->addTodo("call the plumber", false);
    testing::internal::CaptureStderr();
    SaveReports::retryAtQuit();
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(said.contains(dir + "/todos.json could not be saved before quitting")) << qPrintable(said);
    EXPECT_TRUE(said.contains("is lost")) << qPrintable(said);
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().rename(path("app-away"), dir));
    SaveReports::retryNow();
}

TEST_F(BrainTest, WritesNeverGoThroughALinkOrIntoWhatIsNoFile) {
    // Links from the app folder to files outside it, and to a FIFO standing
    // in for a device: each stays a link, and nothing it points at changes.
    QTemporaryDir outside;
    const QString elsewhere = QDir(outside.path()).filePath("precious.txt");
    const QString otherHistory = QDir(outside.path()).filePath("history.json");
    const QString device = QDir(outside.path()).filePath("device");
    ASSERT_TRUE(SafeFiles::writeAtomic(elsewhere, "keep me"));
    const QByteArray history = *encodeHistory({done("walk", monday10().addSecs(-3600), true)});
    ASSERT_TRUE(SafeFiles::writeAtomic(otherHistory, history));
    ASSERT_TRUE(makeFifo(device));
    const struct {
        const char *name;
        QString target;
        const char *reason;
    } links[] = {
        {"activities.json", elsewhere, "(it is a symbolic link"},
        {"history.json", otherHistory, "(it is a symbolic link"},  // read through the link, never written
        {"todos.json", elsewhere, "(it is a symbolic link"},
        {"work.json", device, "(it could not be read at start"},
    };
    for (const auto &l : links) ASSERT_TRUE(QFile::link(l.target, path(l.name))) << l.name;
    Brain &b = make();
    EXPECT_EQ(b.history().size(), 1);

    testing::internal::CaptureStderr();
    QString why;
    EXPECT_FALSE(b.writeCatalog(Engine::starterCatalog(clock.now()), &why));
    EXPECT_TRUE(why.contains("symbolic link")) << qPrintable(why);
    b.setHistory(b.history() + QList<Done>{done("stretch", monday10(), true)});
    b.saveHistory();
    b.addTodo("call the plumber", false);
    b.setWork({WorkSession{monday10(), std::nullopt, 5, 0, std::nullopt}});
    b.saveWork();
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    for (const auto &l : links) {
        EXPECT_TRUE(QFileInfo(path(l.name)).isSymLink()) << l.name;
        EXPECT_TRUE(said.contains("cannot save " + path(l.name) + " " + l.reason)) << l.name << qPrintable(said);
    }
    EXPECT_EQ(SafeFiles::readAll(elsewhere), QByteArray("keep me"));
    EXPECT_EQ(SafeFiles::readAll(otherHistory), history);
    EXPECT_FALSE(QFileInfo(device).isFile());
}

TEST_F(BrainTest, FilesOverTheirLimitAreSetAsideAndSaidAndAtTheLimitRead) {
    // Each file exactly at its limit is read; one byte more and it is copied
    // aside and said, and what stands in for it is used.
    struct Case {
        const char *name;
        qint64 limit;
        QByteArray head, tail;  // the content: head, blanks, tail
    };
    const QByteArray catalog = *encodeCatalog(Engine::starterCatalog(monday10()));
    const Case cases[] = {
        {"history.json", FileLimits::historyBytes, R"([{"id":"walk","category":"move","at":"2026-03-09T08:00:00Z"})", "]"},
        {"work.json", FileLimits::workBytes, "[", "]"},
        {"todos.json", FileLimits::todosBytes, "[", "]"},
        {"activities.json", FileLimits::catalogBytes, catalog, ""},
        {"briefing-2026-03-09.md", FileLimits::briefBytes, "# Today", "Go."},
    };
    for (int over = 0; over <= 1; ++over) {
        QTemporaryDir dir;
        for (const Case &c : cases) {
            QByteArray bytes = c.head;
            bytes += QByteArray(c.limit + over - c.head.size() - c.tail.size(), ' ');
            bytes += c.tail;
            ASSERT_TRUE(SafeFiles::writeAtomic(QDir(dir.path()).filePath(c.name), bytes));
        }
        testing::internal::CaptureStderr();
        Brain b(store, dir.path(), clock, ding, 60.0, Cal::current());
        const Brain::CatalogRead catalogRead = b.catalogRead();
        b.loadBriefing();
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        SCOPED_TRACE(over ? "one byte over" : "at the limit");
        EXPECT_EQ(b.history().size(), over ? 0 : 1);
        EXPECT_EQ(catalogRead.fallback, bool(over));
        EXPECT_EQ(b.briefing().has_value(), !over);
        for (const Case &c : cases) {
            const QString file = QDir(dir.path()).filePath(c.name);
            EXPECT_EQ(said.contains(file + " "), bool(over)) << c.name << qPrintable(said);
            EXPECT_EQ(QFileInfo::exists(SafeFiles::brokenName(file)), bool(over)) << c.name;
            if (over) {
                EXPECT_TRUE(said.contains(BoundedRead::tooLargeReason(c.limit))) << c.name << qPrintable(said);
            }
        }
    }
}

TEST_F(BrainTest, ADateNoFileCanHoldSetsTheFileAsideAndLaterSavesStillWork) {
    // Read, the break past the year 9999 would make every later save of the
    // history fail, and the to-dos be written with dates that never load again.
    write("history.json", R"([{"id":"walk","category":"move","at":"9999-12-31T23:59:59-01:00"}])");
    write("todos.json", R"([{"id":"a","title":"t","isDone":false,"isPinned":false,"createdAt":"9999-12-31T23:30:00-01:00"}])");
    testing::internal::CaptureStderr();
    Brain &b = make();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(b.history().isEmpty() && b.todos().isEmpty());
    b.setHistory({done("stretch", monday10(), true)});
    b.saveHistory();
    b.addTodo("call the plumber", false);
    EXPECT_TRUE(exists("history.broken.json") && exists("todos.broken.json"));
    EXPECT_TRUE(SaveReports::failingPaths().isEmpty());
    Brain &again = make();
    EXPECT_EQ(again.history().size(), 1);
    EXPECT_EQ(again.todos().size(), 1);
}

TEST_F(BrainTest, AnUnchangedBriefIsNotReadAgain) {
    Brain &b = make();
    write("briefing-2026-03-09.md", "# Today\nGo.");
    b.loadBriefing();
    ASSERT_EQ(b.briefing(), QStringLiteral("# Today\nGo."));
    // The same file, the same size and modification time: not read again.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path("briefing-2026-03-09.md")).constData(), &before), 0);
    {
        QFile f(path("briefing-2026-03-09.md"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write("# Other\nGo."), 11);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path("briefing-2026-03-09.md")).constData(), times, 0), 0);
    b.loadBriefing();
    EXPECT_EQ(b.briefing(), QStringLiteral("# Today\nGo."));
    // Changed (a new modification time): read.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path("briefing-2026-03-09.md")).constData(), later, 0), 0);
    b.loadBriefing();
    EXPECT_EQ(b.briefing(), QStringLiteral("# Other\nGo."));
    // Set by someone else meanwhile: the file is read again.
    b.setBriefing(std::nullopt);
    b.loadBriefing();
    EXPECT_EQ(b.briefing(), QStringLiteral("# Other\nGo."));
}

// A first start has none of the list files: that is no fault, and nothing is said.
TEST_F(BrainTest, MissingListFilesStartEmptyWithoutAWord) {
    writeCatalog(Engine::starterCatalog(clock.now()));
    testing::internal::CaptureStderr();
    Brain &b = make();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(b.history().isEmpty() && b.work().isEmpty() && b.todos().isEmpty());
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
        {"todos.json", "larger than 4 MiB", "a copy is kept at ", "the to-do list starts empty"},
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

    // Once the FIFO is gone the history is written, and from then on the file is
    // this run's own: later saves make no copy of it.
    ASSERT_TRUE(QFile::remove(path("history.json")));
    b.saveHistory();
    b.saveHistory();
    EXPECT_EQ(decodeHistory(read("history.json")), b.history());
    EXPECT_TRUE(QDir(tmp.path()).entryList({"history.broken*"}).isEmpty());
}

// A catalog file that can neither be used nor copied aside is not replaced,
// and the writer is told why.
TEST_F(BrainTest, ACatalogFileThatCanNeitherBeUsedNorCopiedIsNotReplaced) {
    ASSERT_TRUE(makeFifo(path("activities.json")));
    Brain &b = make();
    testing::internal::CaptureStderr();
    QString why;
    EXPECT_FALSE(b.writeCatalog(Engine::starterCatalog(clock.now()), &why));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(why, QStringLiteral("the file there cannot be used and could not be copied aside"));
    EXPECT_TRUE(said.contains(path("activities.json") + " cannot be used and could not be copied aside"))
        << qPrintable(said);
    EXPECT_TRUE(QFileInfo::exists(path("activities.json")) && !QFileInfo(path("activities.json")).isFile());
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
