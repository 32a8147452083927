// Saves of the settings file: the changes of one turn of the event loop are
// seen at once and saved together, off the main thread; a save over the bound
// takes back what it held, unless changed again since; a failed save is said
// and made again once saving works; a program killed in the middle of a save
// leaves the file whole.
#include "file_faults.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/stores/off_thread_save.h"
#include "support/file_replacements.h"
#include "support/scoped_app.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#ifndef WF_SAVING_PROGRAM
#error "WF_SAVING_PROGRAM names the program that saves settings until it is killed"
#endif

namespace {

const QDateTime kNow(QDate(2026, 3, 9), QTime(8, 15), Qt::UTC);

QString fileHolds(const QString &path, const QString &key) {
    auto s = JsonFileDefaults::readExisting(path);
    return s ? s->string(key).valueOr(QString()) : QString();
}

// A break's start, as the day model saves it: one turn of changes, seen by
// every read at once, written once when the turn has ended, and not before.
TEST(SettingsSaves, ATurnsChangesAreSeenAtOnceAndSavedTogetherWhenItEnds) {
    ScopedApp app;
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    JsonFileDefaults::open(path, kNow)->setString("stage", "working");
    auto s = JsonFileDefaults::open(path, kNow);
    ASSERT_TRUE(s);
    const QByteArray before = SafeFiles::readAll(path).value_or("");
    FileReplacements replaced(path);

    const QDateTime endAt = kNow.addSecs(1500);
    s->setString("stage", "onBreak");
    s->setDate("endAt", endAt);
    s->setDouble("remaining", 300);
    s->setData("act", R"({"id":"walk"})");
    s->setString("reminderID", "R1");
    s->setInt("activeBreakMin", 25);
    s->remove("breakStartingAt");  // not there: no change
    EXPECT_EQ(s->string("stage").opt(), QStringLiteral("onBreak"));
    EXPECT_EQ(s->date("endAt").opt(), endAt);
    EXPECT_EQ(s->integer("activeBreakMin").opt(), 25);
    EXPECT_EQ(SafeFiles::readAll(path), before) << "written while the turn ran";

    ASSERT_TRUE(waitFor([&] { return fileHolds(path, "stage") == "onBreak"; })) << "not saved once it ended";
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(replaced.count(), 1) << "one write for the turn";
    auto again = JsonFileDefaults::open(path, kNow);
    EXPECT_EQ(again->date("endAt").opt(), endAt);
    EXPECT_EQ(again->number("remaining").opt(), 300.0);
    EXPECT_EQ(again->data("act").opt(), QByteArray(R"({"id":"walk"})"));
    EXPECT_EQ(again->string("reminderID").opt(), QStringLiteral("R1"));
    EXPECT_EQ(again->integer("activeBreakMin").opt(), 25);
    EXPECT_TRUE(s->lastWriteOk());

    // A turn that stores what is there writes nothing; a later turn that
    // changes something is saved when it ends, as the first was.
    s->setString("stage", "onBreak");
    s->setInt("activeBreakMin", 25);
    QCoreApplication::processEvents();
    ASSERT_TRUE(s->flush());
    EXPECT_EQ(replaced.count(), 1) << "a write for no change";
    s->setString("stage", "breakDone");
    ASSERT_TRUE(waitFor([&] { return fileHolds(path, "stage") == "breakDone"; })) << "a later turn was not saved";
    EXPECT_EQ(replaced.count(), 2);
}

// Turns that come while a save of a long list is under way are saved after
// it; the file ends with the newest values, whole.
TEST(SettingsSaves, TurnsThatComeWhileASaveRunsAreSavedAfterItTheNewestLast) {
    ScopedApp app;
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    QStringList words;
    for (int i = 0; i < 200000; ++i) words << QString::number(100000 + i);
    JsonFileDefaults::open(path, kNow)->setStringList("words", words);
    auto s = JsonFileDefaults::open(path, kNow);
    for (int turn = 1; turn <= 6; ++turn) {
        s->setInt("n", turn);
        s->setString("stage", turn % 2 ? "working" : "onBreak");
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] {
        auto saved = JsonFileDefaults::readExisting(path);
        return saved && saved->integer("n").opt() == 6;
    })) << "what changed while a save ran was not saved after it";
    ASSERT_TRUE(s->flush());
    auto again = JsonFileDefaults::open(path, kNow);
    EXPECT_EQ(again->integer("n").opt(), 6);
    EXPECT_EQ(again->string("stage").opt(), QStringLiteral("onBreak"));
    EXPECT_TRUE(again->stringList("words").opt() == words);
    EXPECT_EQ(SafeFiles::removeLeftoverTemporariesOf(path), 0) << "a save left its temporary";
}

// A save that would make the file larger than is read keeps none of its
// changes (a turn's changes stand or fall together), and says which; a key
// changed again while it ran keeps its newer value, which is saved next.
TEST(SettingsSaves, ASaveOverTheBoundTakesBackItsChangesButNotNewerOnes) {
    ScopedApp app;
    const qint64 bound = 4096;
    const struct {
        const char *what;
        std::optional<QString> stageMeanwhile, noteMeanwhile;  // changed again while the save ran
        const char *said;  // after "the change(s) of"; none: nothing said
        const char *stage, *note;
    } cases[] = {
        {"nothing changed meanwhile", {}, {}, "changes of \"note\", \"stage\" are", "working", "short"},
        {"the stage changed meanwhile", "breakDone", {}, "change of \"note\" is", "breakDone", "short"},
        {"both changed meanwhile", "breakDone", "shorter", nullptr, "breakDone", "shorter"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("suite.json");
        auto s = JsonFileDefaults::open(path, kNow, nullptr, bound);
        s->setString("stage", "working");
        s->setString("note", "short");
        ASSERT_TRUE(s->flush());

        s->setString("stage", "onBreak");
        s->setString("note", QString(bound, 'n'));
        // Queued behind the turn's end, so it comes after the save began and
        // before the save's outcome.
        QTimer::singleShot(0, &app, [&] {
            if (c.stageMeanwhile) s->setString("stage", *c.stageMeanwhile);
            if (c.noteMeanwhile) s->setString("note", *c.noteMeanwhile);
        });
        testing::internal::CaptureStderr();
        QCoreApplication::processEvents();
        ASSERT_TRUE(s->flush());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said ? "wrenfield: " + path.toStdString() + ": the " + c.said +
                                     " not kept: the settings file would be larger than 4 KiB, more than is read at "
                                     "start\n"
                               : std::string());
        EXPECT_EQ(s->string("stage").opt(), QString(c.stage));
        EXPECT_EQ(s->string("note").opt(), QString(c.note));
        EXPECT_EQ(fileHolds(path, "stage"), c.stage);
        EXPECT_EQ(fileHolds(path, "note"), c.note);
        EXPECT_TRUE(s->lastWriteOk());
    }
}

// In a forked child whose files cannot grow past `limitBytes` until it lifts
// the limit itself (`lift`; SIGXFSZ is ignored, so that a write fails as one
// on a full disk fails). The body's result as the exit code, -1 otherwise.
int inChildWithAFullDisk(rlim_t limitBytes, const std::function<int(const std::function<bool()> &lift)> &body) {
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        limit.rlim_cur = limitBytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        const int result = body([hard] {
            const rlimit room{hard, hard};
            return ::setrlimit(RLIMIT_FSIZE, &room) == 0;
        });
        std::fflush(stderr);
        ::_exit(result);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A save the full disk refuses is said, the values stay in memory (a later
// change past the bound goes back to them), and the try made once the disk
// has room again writes them; at quit, that try is waited for. A store that goes with a
// save failing says so on stderr alone (at the program's end, what says more
// may be gone).
TEST(SettingsSaves, AFailedSaveIsSaidAndMadeAgainOnceSavingWorks) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    JsonFileDefaults::open(path, kNow)->setInt("work", 25);
    const int status = inChildWithAFullDisk(4096, [&](const std::function<bool()> &lift) {
        ScopedApp app;
        const qint64 bound = 16 * 1024;
        auto s = JsonFileDefaults::open(path, kNow, nullptr, bound);
        s->setString("note", QString(8000, 'x'));
        s->flush();
        if (s->lastWriteOk() || !SaveReports::isFailing(path) || fileHolds(path, "note") != "") return 1;
        if (s->string("note").opt().value_or("").size() != 8000) return 2;
        // A change past the bound goes back to what was held, written or not.
        s->setString("note", QString(bound, 'z'));
        s->flush();
        if (s->string("note").opt().value_or("").size() != 8000) return 9;
        if (!lift()) return 3;
        SaveReports::retryNow();
        if (!waitFor([&] { return !SaveReports::isFailing(path); })) return 4;
        if (!s->lastWriteOk() || fileHolds(path, "note").size() != 8000) return 5;

        // At quit the try is made and waited for: what is said of the file
        // then holds, whether the disk still refuses it or has room again.
        const rlimit full{4096, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return 6;
        s->setString("note", QString(9000, 'w'));
        s->flush();
        if (!SaveReports::isFailing(path)) return 10;
        const std::string name = path.toStdString();
        testing::internal::CaptureStderr();
        SaveReports::retryAtQuit();
        std::string said = testing::internal::GetCapturedStderr();
        if (said != "wrenfield: " + name +
                        " could not be saved before quitting (File too large); what changed since its last save is "
                        "lost\n")
            return 11;
        if (!lift()) return 12;
        testing::internal::CaptureStderr();
        SaveReports::retryAtQuit();
        said = testing::internal::GetCapturedStderr();
        if (said != "wrenfield: " + name + " is saved again\n" || fileHolds(path, "note") != QString(9000, 'w'))
            return 13;

        if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return 6;
        s->setString("note", QString(9000, 'y'));
        testing::internal::CaptureStderr();
        s.reset();
        said = testing::internal::GetCapturedStderr();
        if (said != "wrenfield: cannot save " + name + " (File too large)\n") return 7;
        return SaveReports::isFailing(path) ? 8 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(JsonFileDefaults::open(path, kNow)->string("note").opt(), QString(9000, 'w'));
}

// A save's bytes are made and written on a thread of its own, and its outcome
// comes back on the main thread, through the event loop or a wait that ends
// at its deadline; bytes over the bound are not written; a save whose owner
// is gone hands nothing back.
TEST(OffThreadSave, SavesOffTheMainThreadAndHandsTheOutcomeBackOnIt) {
    ScopedApp app;
    QTemporaryDir tmp;
    const QString path = tmp.filePath("file.json");
    const auto mainThread = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id madeOn, doneOn;
    std::vector<OffThreadSave::Outcome> outcomes;

    OffThreadSave save(path, 16);
    save.start(
        [&madeOn, released] {
            madeOn = std::this_thread::get_id();
            released.wait();
            return QByteArray("[1]");
        },
        [&](const OffThreadSave::Outcome &o) {
            doneOn = std::this_thread::get_id();
            outcomes.push_back(o);
        });
    EXPECT_TRUE(save.running());
    EXPECT_FALSE(save.wait(QDeadlineTimer(0))) << "a wait ends at its deadline";
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcomes.empty());
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !outcomes.empty(); }));
    EXPECT_FALSE(save.running());
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OffThreadSave::Status::written);
    EXPECT_NE(madeOn, mainThread);
    EXPECT_EQ(doneOn, mainThread);
    EXPECT_EQ(SafeFiles::readAll(path), QByteArray("[1]"));

    for (const qsizetype size : {16, 17}) {
        SCOPED_TRACE(size);
        save.start([size] { return QByteArray(size, '7'); }, [&](const OffThreadSave::Outcome &o) { outcomes.push_back(o); });
        EXPECT_TRUE(save.wait(QDeadlineTimer(QDeadlineTimer::Forever)));
        EXPECT_EQ(outcomes.back().status, size == 16 ? OffThreadSave::Status::written : OffThreadSave::Status::tooLarge);
        EXPECT_EQ(SafeFiles::readAll(path), QByteArray(16, '7')) << "bytes over the bound are never written";
    }

    std::promise<void> releaseGone;
    bool handedBack = false;
    {
        OffThreadSave gone(path, 16);
        gone.start(
            [waiting = releaseGone.get_future().share()] {
                waiting.wait();
                return QByteArray("[2]");
            },
            [&](const OffThreadSave::Outcome &) { handedBack = true; });
    }
    releaseGone.set_value();
    ASSERT_TRUE(waitFor([&] { return SafeFiles::readAll(path) == QByteArray("[2]"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedBack);
}

// A program killed while it saves, again and again: each time the file is
// whole and holds the last save it finished or the one it was making.
TEST(SettingsSaves, AProgramKilledInTheMiddleOfASaveLeavesTheFileWhole) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess p;
        p.start(WF_SAVING_PROGRAM, {path});
        ASSERT_TRUE(p.waitForStarted(10000));
        qint64 last = -1;
        for (int saves = 0; saves < 1 + round % 3;) {
            ASSERT_TRUE(p.canReadLine() || p.waitForReadyRead(30000)) << "the program saved nothing";
            while (p.canReadLine()) {
                last = p.readLine().trimmed().toLongLong();
                ++saves;
            }
        }
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        // What it said before it died: a save it finished.
        for (const QByteArray &line : p.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) last = line.trimmed().toLongLong();

        QString error;
        auto s = JsonFileDefaults::open(path, kNow, &error);
        ASSERT_TRUE(s) << qPrintable(error);
        EXPECT_FALSE(s->setAsidePath()) << "the file was not whole";
        const qint64 n = s->integer("n").valueOr(-1);
        EXPECT_TRUE(n == last || n == last + 1) << n << " after " << last;
        EXPECT_EQ(s->stringList("words").opt().value_or(QStringList()).size(), 300000);
        EXPECT_LE(SafeFiles::removeLeftoverTemporariesOf(path), 1);
    }
}

}  // namespace
