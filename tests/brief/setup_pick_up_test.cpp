// The setup file's pick-up on the fake clock in a temporary app folder: when a
// file is taken, what is left in the folder, the status, the import line and
// the window that comes up.

#include "brief/setup/setup_pick_up.h"
#include "brief_day.h"
#include "model/file_faults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs the pick-up of setup.json in a temporary folder on a clock moved by hand, and checks what
// it leaves on disk and what it calls. PickUpDay joins the folder, the pick-up and two logs:
// RecordingSettings notes the calls made on the settings, and `hooks` notes the calls back to the
// program, so a test compares whole lists and catches a wrong order as well as a missing call. A
// test saves a file with a chosen age, calls pickUp() and reads the folder, the status and the
// logs. The moved file's name carries the clock's second, so secs() has to be taken before the
// clock moves on.
class RecordingSettings final : public SetupSettings {
public:
    void setImportMsg(const QString &line) override { calls << "importMsg:" + line; }
    void reload() override { calls << "reload"; }
    void setPlace(const QString &place) override { calls << "place:" + place; }
    void findPlace(const QString &, std::function<void()> done) override {
        calls << "findPlace";
        // Answers at once, so whatever waits for the place has run by the time pickUp() returns
        // and its calls are in the logs.
        done();
    }
    void setTab(int tab) override { calls << QStringLiteral("tab:%1").arg(tab); }
    QStringList calls;
};

const QByteArray kAnswer = R"({"name": "Sam", "place": "Graz",
  "activities": [{"id": "clean-hall", "name": "Hall", "category": "home", "how": "Sweep."}]})";

// The order of the members matters: `pickUp` is built from `day` and `settings` and its hooks
// write to `hooks` and read `killAt`, so it is declared last, to be built after them and destroyed
// before them.
struct PickUpDay {
    explicit PickUpDay(bool setupDone = true) {
        day.defaults.setBool("setupDone", setupDone);
        day.brain->catalog();
    }
    // "setup.json" holding `bytes`, last modified `age` seconds before now.
    void save(const QByteArray &bytes, int age) {
        day.put("setup.json", bytes);
        QFile f(day.path("setup.json"));
        // ReadWrite keeps the bytes just put there, where WriteOnly would empty the file; the time
        // can only be set on an open file.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(day.clock.now().addSecs(-age), QFileDevice::FileModificationTime);
    }
    // Sorted by name, so "setup-status.json" comes before "setup.imported-…" ('-' sorts before
    // '.'). Folders are listed too.
    QStringList files() const {
        return QDir(day.dir.path()).entryList({"setup*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // A status that is missing or no JSON gives an empty object, so its values fall back to their
    // defaults.
    QJsonObject status() const { return QJsonDocument::fromJson(day.read("setup-status.json")).object(); }
    QString secs() const { return QString::number(day.clock.now().toSecsSinceEpoch()); }

    BriefDay day;
    RecordingSettings settings;
    QStringList hooks;
    // Set only in a forked child. SIGKILL can't be caught and runs no destructors, so the folder
    // stays just as the step left it.
    std::optional<SetupPickUp::Step> killAt;  // the program is killed (SIGKILL) once it has done this step
    SetupPickUp pickUp{*day.brain,
                       day.clock,
                       settings,
                       {},
                       SetupPickUp::Hooks{[this] { hooks << "writeContext"; }, [this] { hooks << "writePrompt"; },
                                          [this] { hooks << "showSettings"; }, [this] { hooks << "showWelcome"; },
                                          [this] { hooks << "settingsChanged"; },
                                          [this](SetupPickUp::Step step) {
                                              if (killAt == step) ::raise(SIGKILL);
                                          }}};
};

TEST(SetupPickUp, AFreshFileWaitsThenIsImportedOnce) {
    PickUpDay p;
    p.save(kAnswer, 1);
    p.pickUp.pickUp();
    EXPECT_EQ(p.files(), QStringList{"setup.json"}) << "one second old: left alone";
    EXPECT_TRUE(p.hooks.isEmpty());
    p.save(kAnswer, 2);
    p.pickUp.pickUp();
    EXPECT_EQ(p.files(), QStringList{"setup.json"}) << "two seconds old: still left alone";

    // The file was two seconds old, so it is now five.
    p.day.clock.advance(3);
    const QString s = p.secs();
    p.pickUp.pickUp();
    p.pickUp.pickUp();  // the second call of the same second finds nothing
    EXPECT_EQ(p.files(), QStringList({"setup-status.json", "setup.imported-" + s + ".json"}));
    EXPECT_EQ(p.day.brain->catalog().activities.first().id, "clean-hall");
    EXPECT_EQ(QDir(p.day.dir.path()).entryList({"activities.before-*.json"}).size(), 1);
    const QJsonObject status = p.status();
    EXPECT_TRUE(status.value("ok").toBool());
    EXPECT_EQ(status.value("summary").toString(), "1 activities in 1 categories, 1 room");
    EXPECT_EQ(status.value("at").toString(), "2026-12-14T09:00:03Z");
    EXPECT_EQ(p.settings.calls, QStringList({"reload",
                                             "importMsg:✅ Your AI saved your setup: 1 activities in 1 "
                                             "categories, 1 room.",
                                             "place:Graz", "findPlace", "tab:4"}));
    EXPECT_EQ(p.hooks, QStringList({"writeContext", "writePrompt", "writeContext", "writePrompt", "showSettings",
                                    "settingsChanged"}));

    // Once it was moved aside, the AI saves the same answer again, with the
    // size and time of the first: a new attempt.
    p.day.clock.advance(1);
    // Gives the very same file time: the first save was 2 seconds before the start, and the clock
    // has since gone 3 + 1 seconds, so 6 seconds back is that moment again. A pick-up that knew
    // files by size and time alone would skip this one.
    p.save(kAnswer, 6);
    p.pickUp.pickUp();
    EXPECT_EQ(p.hooks.count("showSettings"), 2);
    EXPECT_FALSE(p.day.has("setup.json"));
}

struct FailCase {
    const char *what;
    QByteArray bytes;
    QString error;
};

void check(const FailCase &c) {
    // Setup isn't done here, so the welcome window is expected instead of the settings.
    PickUpDay p(false);
    const QByteArray catalog = p.day.read("activities.json");
    p.save(c.bytes, 3);
    p.pickUp.pickUp();
    EXPECT_EQ(p.files(), QStringList({"setup-status.json", "setup.failed-" + p.secs() + ".json"})) << c.what;
    // The default is true, so a status without "ok" fails here too.
    EXPECT_FALSE(p.status().value("ok").toBool(true));
    EXPECT_EQ(p.status().value("error").toString(), c.error);
    EXPECT_EQ(p.settings.calls, QStringList{"importMsg:⚠️ Your AI saved a setup.json I couldn't use: " + c.error});
    EXPECT_EQ(p.hooks, QStringList({"writeContext", "writePrompt", "showWelcome", "settingsChanged"}));
    EXPECT_EQ(p.day.read("activities.json"), catalog);
    EXPECT_FALSE(p.day.defaults.contains("personName"));
}

// Stays below kAnswer: globals of one source file are built in order, and these cases are made
// from its bytes. In the second, \xe9 is followed by a quote, which can't continue a UTF-8
// character; in the third, \xc3 opens a two-byte character that never gets its second byte.
const FailCase kFiles[] = {
    FailCase{"a sentence", "I'll do it later.",
             "There's no JSON in what you pasted. Copy the whole ```json block your AI wrote."},
    FailCase{"not UTF-8", "{\"name\": \"S\xe9\", " + kAnswer.mid(1), SetupPickUp::notUtf8Message()},
    FailCase{"cut inside its last character", kAnswer + "\n\xc3", SetupPickUp::notUtf8Message()},
    FailCase{"one byte over 1 MiB", kAnswer.leftJustified(1024 * 1024 + 1, ' '), SetupPickUp::tooLargeMessage()}};

TEST(SetupPickUp, AFailedImportIsMovedAsideWithItsMessage) {
    for (const FailCase &c : kFiles) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

TEST(SetupPickUp, AFileOfExactly1MiBIsImported) {
    PickUpDay p;
    // Blanks after the JSON don't change its meaning, so only the size is tested: 1,048,576 bytes
    // pass, 1,048,577 fail in kFiles.
    p.save(kAnswer.leftJustified(1024 * 1024, ' '), 3);
    p.pickUp.pickUp();
    EXPECT_EQ(p.files(), QStringList({"setup-status.json", "setup.imported-" + p.secs() + ".json"}));
    EXPECT_TRUE(p.status().value("ok").toBool());
}

TEST(SetupPickUp, AFileThatCannotBeMovedIsImportedOnceUntilItChanges) {
    PickUpDay p;
    p.save(kAnswer, 3);
    // A folder already has the name the file would be moved to in this second, and a file can't be
    // renamed over a folder.
    QDir(p.day.dir.path()).mkdir("setup.imported-" + p.secs() + ".json");
    p.pickUp.pickUp();
    EXPECT_TRUE(p.day.has("setup.json"));
    const QStringList backups = QDir(p.day.dir.path()).entryList({"activities.before-*.json"});
    EXPECT_EQ(p.hooks.count("showSettings"), 1);

    p.day.clock.advance(3);
    p.pickUp.pickUp();
    p.day.clock.advance(3);
    p.pickUp.pickUp();
    EXPECT_EQ(p.hooks.count("showSettings"), 1) << "the same file is not imported again";
    EXPECT_EQ(QDir(p.day.dir.path()).entryList({"activities.before-*.json"}), backups);

    // One byte longer and six seconds newer than the first save, so it counts as another file. Its
    // target name has a later second, which the folder doesn't block.
    p.save(kAnswer + " ", 3);  // the AI saves it again
    p.pickUp.pickUp();
    EXPECT_EQ(p.hooks.count("showSettings"), 2);
    EXPECT_FALSE(p.day.has("setup.json"));
}

// A FIFO where the catalog is and a link where the status goes: the import
// neither waits on the FIFO (the old catalog is not copied aside) nor writes
// through the link.
TEST(SetupPickUp, AFifoCatalogAndALinkedStatusNeitherHangNorLeak) {
    PickUpDay p;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("status.json");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    ASSERT_TRUE(QFile::link(target, p.day.path("setup-status.json")));
    // A FIFO can't be made where a file already is. Opening one to read waits for a writer, and
    // none ever comes here.
    QFile::remove(p.day.brain->catalogURL());
    ASSERT_TRUE(makeFifo(p.day.brain->catalogURL()));
    p.save(kAnswer, 3);
    p.pickUp.pickUp();
    EXPECT_FALSE(p.day.has("setup.json")) << "imported";
    EXPECT_EQ(p.hooks.count("showSettings"), 1);
    EXPECT_TRUE(QDir(p.day.dir.path()).entryList({"activities.before-*.json"}).isEmpty());
    // Had the status been written through the link, it would stand here in place of "{}".
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{}");
}

// A kill lands after any step of an attempt: once the program has started
// again, the attempt has one moved file and one answer, the answer of that
// attempt.
TEST(SetupPickUp, AKillAfterAnyStepLeavesOneMovedFileAndOneAnswer) {
    using Step = SetupPickUp::Step;
    const QString noJson = "There's no JSON in what you pasted. Copy the whole ```json block your AI wrote.";
    struct Case {
        const char *name;
        QByteArray answer;
        Step step;
        bool ok;
    };
    // The failed answer has no "applied" case, as it changes no catalog.
    const Case cases[] = {
        {"applied", kAnswer, Step::applied, true},
        {"answered", kAnswer, Step::answered, true},
        {"moved aside", kAnswer, Step::movedAside, true},
        {"a failed answer, answered", "I'll do it later.", Step::answered, false},
        {"a failed answer, moved aside", "I'll do it later.", Step::movedAside, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PickUpDay p;
        p.save(c.answer, 3);
        // The fork copies unwritten output, which the child could otherwise print a second time.
        std::fflush(nullptr);
        // Both processes share the temporary folder, but the child works on its own copy of `p`.
        // The parent's pickUp has therefore seen nothing of the attempt, like a program newly
        // started, and only the parent removes the folder.
        const pid_t child = ::fork();
        if (child == 0) {
            p.killAt = c.step;
            p.pickUp.pickUp();
            ::_exit(0);  // the step never came
        }
        int how = 0;
        ASSERT_EQ(::waitpid(child, &how, 0), child);
        ASSERT_TRUE(WIFSIGNALED(how) && WTERMSIG(how) == SIGKILL) << "not killed at the step";

        // The later second also gives a second move another name, so a file moved twice over would
        // show up as two.
        p.day.clock.advance(3);  // the program's next start
        p.pickUp.pickUp();
        const QStringList moved =
            QDir(p.day.dir.path()).entryList({"setup.imported-*.json", "setup.failed-*.json"}, QDir::Files);
        EXPECT_EQ(moved.size(), 1) << moved.join(", ").toStdString();
        // The check above doesn't stop the test, and first() needs a list that isn't empty.
        if (!moved.isEmpty()) {
            EXPECT_TRUE(moved.first().startsWith(c.ok ? "setup.imported-" : "setup.failed-"))
                << moved.first().toStdString();
        }
        EXPECT_FALSE(p.day.has("setup.json"));
        ASSERT_TRUE(p.day.has("setup-status.json"));
        // The default is the opposite of what is expected, so a missing "ok" fails in either case.
        EXPECT_EQ(p.status().value("ok").toBool(!c.ok), c.ok);
        if (c.ok)
            EXPECT_EQ(p.status().value("summary").toString(), "1 activities in 1 categories, 1 room");
        else
            EXPECT_EQ(p.status().value("error").toString(), noJson);
    }
}

}  // namespace
