// The calendar store under faults: a disk that refuses writes, hostile lines
// and files that are no regular files.
#include "open_descriptors.h"
#include "platform/calstore/atomic_write.h"
#include "platform/calstore/ics_codec.h"
#include "platform/calstore/ics_lines.h"
#include "platform/stores/vdir_folders.h"
#include "platform/stores/vdir_store.h"
#include "vdir_fixture.h"
#include "vdir_reads.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

const QByteArray kEvent =
    "BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260302T100000Z\nDTEND:20260302T110000Z\nEND:VEVENT\n";

// Runs `body` in a child process whose files may grow to `limit` bytes, as on a
// nearly full disk (a write past it fails with EFBIG). Gives the child's exit code.
int withFileSizeLimit(rlim_t limit, const std::function<int()> &body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    VdirFixture fx;
    VdirConfig config() const { return VdirConfig{{VdirRoot{fx.root(), false}}, {}, {}, fixturePresent}; }
};

// Exit codes of the child: 0 refused with a reason, 1 said saved, 2 refused without a reason.
int refusal(bool saved, const QString &error) { return saved ? 1 : error.isEmpty() ? 2 : 0; }

TEST_F(StoreFaults, ASaveTheDiskRefusesFailsAndLeavesTheOldFileWhole) {
    const QString work = fx.collection("work", "Work");
    const QString path = fx.item(work, "a.ics", kEvent);
    const QByteArray before = VdirFixture::read(path);
    VdirCalStore store(config());
    // The old file is well within the limit, the new one past it: written in
    // one go, or held in the writer's buffer until the end.
    for (const qsizetype notes : {64 * 1024, 8 * 1024}) {
        auto e = store.event(path);
        ASSERT_TRUE(e);
        e->notes = QString(notes, u'n');
        const int code = withFileSizeLimit(4 * 1024, [&] {
            QString error;
            const bool saved = store.saveEvent(*e, &error);
            return refusal(saved, error);
        });
        EXPECT_EQ(code, 0) << notes << " bytes of notes; 1: said saved, 2: refused without a reason";
        EXPECT_EQ(VdirFixture::read(path), before) << notes;
        EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList({"a.ics", "displayname"}))
            << "a temporary file left";
    }
}

TEST_F(StoreFaults, ANewCalendarWhoseSettingsCantBeWrittenIsNotMade) {
    VdirCalStore store(config());
    const int code = withFileSizeLimit(0, [&] {
        QString error;
        const bool made =
            bool(store.createCalendar(CalEntity::Events, "Wrenfield", QColor(Qt::red), fx.root(), &error));
        return refusal(made, error);
    });
    EXPECT_EQ(code, 0) << "1: said made, 2: refused without a reason";
    EXPECT_EQ(QDir(fx.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    // The account's folder gone since the store was made: nothing to make the calendar in.
    ASSERT_TRUE(QDir(fx.root()).removeRecursively());
    QString error;
    EXPECT_FALSE(store.createCalendar(CalEntity::Events, "Wrenfield", QColor(Qt::red), fx.root(), &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
}

// Runs `body` in a child process that is killed outright (by SIGXFSZ) at its
// first write that takes a file past `limit` bytes. Gives whether it was.
bool killedAtFileSize(rlim_t limit, const std::function<void()> &body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        body();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// The descriptors this process holds open.
int openFds() {
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

QStringList everything(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A program killed while it makes a calendar leaves no folder that the next
// start would take for someone else's calendar (and so make "w-2" beside it):
// what it left is hidden, goes at the next claim, and the calendar is then
// made under its own name.
TEST_F(StoreFaults, ACalendarCutShortByAKillLeavesNoFolderAndIsMadeUnderItsNameNextTime) {
    // "W" (1 byte), "VEVENT" (6 bytes), "#FF0000" (7 bytes), written in that order.
    const struct {
        const char *killedIn;
        rlim_t limit;
    } cases[] = {{"its first setting", 0}, {"its last setting", 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.killedIn);
        VdirFixture at;
        const VdirConfig cfg{{VdirRoot{at.root(), false}}, {}, {}, fixturePresent};
        ASSERT_TRUE(killedAtFileSize(c.limit, [&] {
            VdirCalStore store(cfg);
            store.createCalendar(CalEntity::Events, "W", QColor(Qt::red), at.root(), nullptr);
        }));
        EXPECT_EQ(QDir(at.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(VdirCalStore(cfg).calendars(CalEntity::Events).size(), 0);

        EXPECT_EQ(VdirFolders::removeLeftovers(at.root()), 1);
        EXPECT_EQ(everything(at.root()), QStringList());
        VdirCalStore store(cfg);
        // The store's reader thread opens files of its own meanwhile.
        const int fds = descriptorsOpenUnder(at.root());
        const auto made = store.createCalendar(CalEntity::Events, "W", QColor(Qt::red), at.root(), nullptr);
        EXPECT_EQ(descriptorsOpenUnder(at.root()), fds) << "a file or folder was left open";
        ASSERT_TRUE(made);
        EXPECT_EQ(made->id, at.root() + "/w");
        EXPECT_EQ(made->title, "W");
        EXPECT_EQ(everything(made->id), QStringList({".components", "color", "displayname"}));
    }
}

// At the claim, what a write cut short left in the calendar folders goes:
// regular files of the writer's temporary shape in the collections, and the
// hidden folders of calendars never finished. What other programs leave there
// stays, a sync tool's file in flight above all: removed, the tool's update
// is lost. Nothing is followed through a link or removed as one.
TEST(VdirLeftovers, TheWritersTemporariesAndUnfinishedCalendarsGoAndNothingElse) {
    VdirFixture fx;
    QTemporaryDir outside;
    const QString work = fx.collection("work", "Work");
    const QString saved = QFileInfo(temporaryBeside(work + "/b.ics")).fileName();
    const struct {
        QString name;
        bool removed;
    } files[] = {
        {saved, true},                                     // as a save of an item names it
        {".wrenfield-0000000000000.a.ics.tmp", true},      // the lowest random part
        {".wrenfield-3w5e11264sgsf.a.ics.tmp", true},      // the highest: 2^64 - 1 in base 36
        {".wrenfield-09az09az09az0.displayname.tmp", true},  // the writer's first and last digits and letters
        {".wrenfield-k1k1k1k1k1k1k..components.tmp", true},  // of a hidden file
        {".wrenfield-k1k1k1k1k1k1.a.ics.tmp", false},      // one digit short
        {".wrenfield-k1k1k1k1k1k1k1.a.ics.tmp", false},    // one digit over
        {".wrenfield-K1k1k1k1k1k1k.a.ics.tmp", false},     // not the writer's letters: first
        {".wrenfield-k1k1k1k1k1k1K.a.ics.tmp", false},     // and last
        {".wrenfield-k1k1k1k1k1k1k..tmp", false},          // no name
        {"wrenfield-k1k1k1k1k1k1k.a.ics.tmp", false},      // not hidden
        {".wrenfield-k1k1k1k1k1k1k.a.ics.tmpx", false},
        // Sync tools' files in flight, one of them bringing a file of the writer's shape.
        {".syncthing.ev1202.ics.tmp", false},
        {".syncthing..components.tmp", false},
        {"~syncthing~ev1202.ics.tmp", false},
        {".unison.ev1202.ics.93b1c0.unison.tmp", false},
        {".syncthing..wrenfield-k1k1k1k1k1k1k.a.ics.tmp.tmp", false},
        {".ev1202.ics.Xq3T9a", false},
        // The shape the writer's temporaries once had: a sync tool's files have it too.
        {".a.ics.k1ll9.tmp", false},
        {"a.ics", false},
        {"displayname", false},
    };
    for (const auto &f : files) VdirFixture::write(work + "/" + f.name, "left");
    const QString target = outside.filePath("elsewhere.ics");
    VdirFixture::write(target, "keep");
    ASSERT_TRUE(QFile::link(target, work + "/.wrenfield-l1nkl1nkl1nkl.b.ics.tmp"));
    ASSERT_TRUE(QDir().mkdir(work + "/.wrenfield-d1rd1rd1rd1rd.c.ics.tmp"));
    // A collection that is a link to a folder elsewhere.
    const QString linkedDir = outside.filePath("linked");
    QDir().mkpath(linkedDir);
    VdirFixture::write(linkedDir + "/.wrenfield-k1k1k1k1k1k1k.a.ics.tmp", "keep");
    ASSERT_TRUE(QFile::link(linkedDir, fx.root() + "/linked"));
    // A calendar killed while it was made, and one where a link was put in.
    const QString unfinished = fx.root() + "/.wrenfield-k1llk1llk1llk.wrenfield.tmp";
    QDir().mkpath(unfinished);
    VdirFixture::write(unfinished + "/displayname", "Wrenfield");
    VdirFixture::write(unfinished + "/.wrenfield-x1x1x1x1x1x1x..components.tmp", "VEV");
    const QString meddled = fx.root() + "/.wrenfield-k2llk2llk2llk.wrenfield.tmp";
    QDir().mkpath(meddled);
    VdirFixture::write(meddled + "/displayname", "Wrenfield");
    ASSERT_TRUE(QFile::link(target, meddled + "/color"));
    // Hidden folders of other shapes: another program's, and one of the writer's old shape.
    for (const QString &other : {fx.root() + "/.stfolder", fx.root() + "/.wrenfield.k1ll.tmp"}) {
        QDir().mkpath(other);
        VdirFixture::write(other + "/displayname", "Wrenfield");
    }

    const int fds = openFds();
    EXPECT_EQ(VdirFolders::removeLeftovers(fx.root()), 6);
    EXPECT_EQ(openFds(), fds) << "a folder was left open";
    for (const auto &f : files) EXPECT_EQ(QFileInfo::exists(work + "/" + f.name), !f.removed) << f.name.toStdString();
    EXPECT_TRUE(QFileInfo(work + "/.wrenfield-l1nkl1nkl1nkl.b.ics.tmp").isSymLink());
    EXPECT_TRUE(QFileInfo(work + "/.wrenfield-d1rd1rd1rd1rd.c.ics.tmp").isDir());
    EXPECT_EQ(VdirFixture::read(linkedDir + "/.wrenfield-k1k1k1k1k1k1k.a.ics.tmp"), "keep");
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    EXPECT_EQ(everything(meddled), QStringList({"color"}));
    EXPECT_EQ(VdirFixture::read(target), "keep");
    EXPECT_EQ(VdirFixture::read(fx.root() + "/.stfolder/displayname"), "Wrenfield");
    EXPECT_EQ(VdirFixture::read(fx.root() + "/.wrenfield.k1ll.tmp/displayname"), "Wrenfield");
}

TEST_F(StoreFaults, AnItemWithAnOverlongLineIsLeftUnreadAndSaidOnce) {
    const QString work = fx.collection("work", "Work");
    const QString hostile = fx.item(work, "hostile.ics",
                                    "BEGIN:VEVENT\nUID:h\nSUMMARY:Hostile\nDTSTART:20260302T100000Z\nDURATION:PT1H\n"
                                    "DESCRIPTION:" +
                                        QByteArray(2 * 1024 * 1024, 'x') + "\nEND:VEVENT\n");
    fx.item(work, "a.ics", kEvent);
    // A long line below the limit, folded by its writer, is read whole.
    QByteArray notes;
    for (int i = 0; i < 20000; ++i) notes += "é-" + QByteArray::number(i);
    QByteArray folded = "DESCRIPTION:" + notes;
    for (qsizetype at = 60; at < folded.size(); at += 63) folded.insert(at, "\n ");
    fx.item(work, "long.ics",
            "BEGIN:VEVENT\nUID:l\nSUMMARY:Long\nDTSTART:20260302T120000Z\nDURATION:PT1H\n" + folded + "\nEND:VEVENT\n");

    testing::internal::CaptureStderr();
    VdirCalStore store(config());
    const QDateTime from = utc("2026-03-02T00:00:00Z"), to = utc("2026-03-03T00:00:00Z");
    store.events(from, to, {work});  // its megabytes are read off this thread
    ASSERT_TRUE(readsDone(store));
    QStringList titles;
    for (const CalEvent &e : store.events(from, to, {work})) titles << e.title;
    // Another file arrives: the unchanged hostile one is not read (or said) again.
    fx.item(work, "b.ics", QByteArray(kEvent).replace("UID:a", "UID:b"));
    EXPECT_EQ(store.events(from, to, {work}).size(), 3);
    store.reset();  // read afresh: not said again
    store.events(from, to, {work});
    ASSERT_TRUE(readsDone(store));
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(titles, QStringList({"A", "Long"}));
    EXPECT_EQ(store.event(work + "/long.ics")->notes, QString::fromUtf8(notes));
    EXPECT_FALSE(store.event(hostile));
    EXPECT_EQ(err, "wrenfield: calendar item left unread: " + hostile.toStdString() +
                       " has a line longer than 1048576 bytes\n");
}

TEST(IcsLines, LinesAreUnfoldedAndMeasuredBeforeTheParserSeesThem) {
    struct Case {
        const char *what;
        QByteArray description;  // the property as written
        QString notes;           // as read
    };
    const Case cases[] = {
        {"folded with a space", "DESCRIPTION:ab\r\n cd", "abcd"},
        {"folded with a tab", "DESCRIPTION:ab\r\n\tcd", "abcd"},
        {"bare line feeds", "DESCRIPTION:ab\n cd", "abcd"},
        {"a blank kept inside", "DESCRIPTION:ab\r\n  cd", "ab cd"},
        {"multi-byte text across a fold", "DESCRIPTION:" + QString(300, u'☕').toUtf8(), QString(300, u'☕')},
    };
    for (const Case &c : cases) {
        const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260302T100000Z\r\n" +
                                c.description + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const IcsItem item = Ics::parse(text, {});
        ASSERT_EQ(item.kind, CalItemKind::Event) << c.what;
        EXPECT_EQ(item.event.notes, c.notes) << c.what;
        const auto lines = IcsLines::refolded(text);
        ASSERT_TRUE(lines) << c.what;
        for (const QByteArray &line : lines->split('\n'))
            EXPECT_LE(line.size(), 75 + 1 + 3) << c.what;  // CR, and a UTF-8 sequence finished past the width
    }
    // The limit is on the unfolded line, however its writer folded it.
    const QByteArray atLimit = "DESCRIPTION:" + QByteArray(IcsLines::kMaxLineBytes - 12, 'x');
    QByteArray pastLimitFolded = atLimit + 'x';
    for (qsizetype at = 70; at < pastLimitFolded.size(); at += 72) pastLimitFolded.insert(at, "\r\n ");
    EXPECT_TRUE(IcsLines::refolded("BEGIN:VEVENT\r\n" + atLimit + "\r\nEND:VEVENT\r\n"));
    EXPECT_FALSE(IcsLines::refolded("BEGIN:VEVENT\r\n" + pastLimitFolded + "\r\nEND:VEVENT\r\n"));
}

// Something only the kernel makes: more folder changes than its queue of
// change events holds. Those past it are lost, so every folder is read again:
// a file rewritten and a calendar made once the queue has run over are seen.
TEST_F(StoreFaults, AChangeQueueThatRunsOverHasEveryFolderReadAgain) {
    const int queue = VdirFixture::read("/proc/sys/fs/inotify/max_queued_events").trimmed().toInt();
    if (queue <= 0 || queue > (1 << 20)) GTEST_SKIP() << "the change queue holds " << queue << " events";
    const QString work = fx.collection("work", "Work");
    fx.item(work, "a.ics", kEvent);
    const QString busy = fx.collection("busy", "Busy");
    const QByteArray names[] = {QFile::encodeName(fx.item(busy, "x.ics", kEvent)),
                                QFile::encodeName(fx.item(busy, "y.ics", kEvent))};
    VdirCalStore store(config());
    const QDateTime from = utc("2026-03-02T00:00:00Z"), to = utc("2026-03-03T00:00:00Z");
    ASSERT_EQ(store.events(from, to, {work}).value(0).title, "A");

    // Two files by turns, so that no change event is merged into the one before it.
    for (int i = 0; i <= queue; ++i)
        ASSERT_EQ(::chmod(names[i % 2].constData(), (i / 2) % 2 ? 0644 : 0600), 0);
    fx.item(work, "a.ics", QByteArray(kEvent).replace("SUMMARY:A", "SUMMARY:A (moved)"));
    const QString home = fx.collection("home", "Home");

    EXPECT_EQ(store.events(from, to, {work}).value(0).title, "A (moved)");
    const auto made = store.calendar(home);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, "Home");
}

// The queue of folder changes is the store's own: closed when the store is
// reset (a new one is opened) and when it goes.
TEST_F(StoreFaults, AStoreLeavesNoChangeQueueOpen) {
    fx.collection("work", "Work");
    auto queues = [] { return descriptorsOpenOn([](const QString &t) { return t == "anon_inode:inotify"; }); };
    const int before = queues();
    {
        VdirCalStore store(config());
        EXPECT_EQ(store.calendars(CalEntity::Events).size(), 1);
        EXPECT_EQ(queues(), before + 1);
        store.reset();
        EXPECT_EQ(store.calendars(CalEntity::Events).size(), 1);
        EXPECT_EQ(queues(), before + 1);
    }
    EXPECT_EQ(queues(), before);
}

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

TEST_F(StoreFaults, APipeNamedLikeAnItemIsPassedOverWithoutWaiting) {
    const QString work = fx.collection("work", "Work");
    fx.item(work, "a.ics", kEvent);
    ASSERT_TRUE(makeFifo(work + "/early.ics"));
    testing::internal::CaptureStderr();
    VdirCalStore store(config());
    const QDateTime from = utc("2026-03-02T00:00:00Z"), to = utc("2026-03-03T00:00:00Z");
    EXPECT_EQ(store.events(from, to, {work}).size(), 1);
    // One made while the store watches the folder is looked at by its name.
    ASSERT_TRUE(makeFifo(work + "/late.ics"));
    EXPECT_EQ(store.events(from, to, {work}).size(), 1);
    EXPECT_EQ(store.itemKind(work + "/late.ics"), CalItemKind::None);
    store.reset();  // read afresh: said before, not said again
    EXPECT_EQ(store.events(from, to, {work}).size(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wrenfield: calendar item left unread: " + work.toStdString() +
                  "/early.ics is not a regular file\n"
                  "wrenfield: calendar item left unread: " +
                  work.toStdString() + "/late.ics is not a regular file\n");
}

TEST_F(StoreFaults, PipesWhereACollectionsSettingsBelongArePassedOverAndSaidOnce) {
    const QString work = fx.collection("work");
    fx.item(work, "a.ics", kEvent);
    const QStringList settings = {"displayname", "color", ".components"};
    for (const QString &name : settings) ASSERT_TRUE(makeFifo(work + "/" + name));
    testing::internal::CaptureStderr();
    VdirCalStore store(config());
    const QList<CalCollection> calendars = store.calendars(CalEntity::Events);
    store.reset();
    EXPECT_EQ(store.calendars(CalEntity::Events).size(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(calendars.size(), 1);
    EXPECT_EQ(calendars[0].title, "work");  // the folder's name
    EXPECT_FALSE(calendars[0].color);
    EXPECT_FALSE(calendars[0].reminders);  // what its items are
    std::string said;
    for (const QString &name : settings)
        said += "wrenfield: calendar setting left unread: " + (work + "/" + name).toStdString() +
                " (not a regular file)\n";
    EXPECT_EQ(err, said);
}

// The store's one writer replaces regular files only, and never writes through a link.
TEST(AtomicWrite, OnlyARegularFileIsReplaced) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/cal", outside = tmp.path() + "/outside.txt";
    QDir().mkpath(dir);
    VdirFixture::write(outside, "outside");
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;  // puts something at the path
        bool replaced;
    };
    const Case cases[] = {
        {"nothing", [](const QString &) { return true; }, true},
        {"a regular file",
         [](const QString &p) {
             VdirFixture::write(p, "old");
             // A mode no usual umask gives a new file.
             return QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         },
         true},
        {"a symlink to a file outside", [&](const QString &p) { return QFile::link(outside, p); }, false},
        {"a dangling symlink", [&](const QString &p) { return QFile::link(tmp.path() + "/made.txt", p); }, false},
        {"a symlink to a device", [](const QString &p) { return QFile::link("/dev/null", p); }, false},
        {"a FIFO", [](const QString &p) { return makeFifo(p); }, false},
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }, false},
    };
    int n = 0;
    const int fds = openFds();
    for (const Case &c : cases) {
        const QString path = dir + "/item" + QString::number(++n) + ".ics";
        ASSERT_TRUE(c.make(path)) << c.what;
        const QFileInfo before(path);
        const bool existed = QFileInfo::exists(path);  // read before the write
        const QFile::Permissions mode = QFile::permissions(path);
        QString error;
        EXPECT_EQ(writeFileAtomically(path, "new", &error), c.replaced) << c.what;
        const QFileInfo after(path);
        if (c.replaced) {
            EXPECT_EQ(VdirFixture::read(path), "new") << c.what;
            if (existed) {
                EXPECT_EQ(QFile::permissions(path), mode) << c.what;
            }
        } else {
            EXPECT_TRUE(error.contains("not a regular file")) << c.what << ": " << error.toStdString();
            EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.what;
            EXPECT_EQ(after.isFile(), before.isFile()) << c.what;
        }
    }
    // Nor can a file be written in a folder that is not there: said with its reason.
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir + "/gone/item.ics", "new", &error));
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
    EXPECT_EQ(openFds(), fds) << "a file was left open";
    EXPECT_EQ(VdirFixture::read(outside), "outside");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/made.txt"));
    const QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.filter(".tmp"), QStringList()) << "a temporary file left";
}

// A file of any name the file system takes is written, the longest too: the
// name its temporary carries is cut where the whole would be too long, at a
// character's end, and the temporary is still known as the writer's own.
TEST(AtomicWrite, AFileOfAnyNameTheFileSystemTakesIsWritten) {
    QTemporaryDir tmp;
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two UTF-16 units
    const struct {
        const char *what;
        QString name;
    } cases[] = {
        {"one byte", "a"},
        {"the longest carried whole (226 bytes)", QString(222, u'a') + ".ics"},
        {"one byte longer", QString(223, u'a') + ".ics"},
        {"the longest a file system takes (255 bytes)", QString(251, u'a') + ".ics"},
        {"two-byte characters, cut between two", "a" + QString(125, QChar(0xe9)) + ".ics"},
        {"four-byte characters, cut between two", "a" + smile.repeated(62) + ".ics"},
    };
    for (const auto &c : cases) {
        const QString path = tmp.filePath(c.name);
        const QByteArray temporary = QFile::encodeName(QFileInfo(temporaryBeside(path)).fileName());
        EXPECT_LE(temporary.size(), 255) << c.what;
        EXPECT_TRUE(isTemporaryName(temporary)) << c.what;
        const QString carried = QFile::decodeName(temporary).mid(25).chopped(4);
        EXPECT_FALSE(carried.isEmpty()) << c.what;
        EXPECT_TRUE(c.name.startsWith(carried)) << c.what << ": " << carried.toStdString();
        EXPECT_EQ(carried == c.name, QFile::encodeName(c.name).size() <= 226) << c.what;
        QString error;
        EXPECT_TRUE(writeFileAtomically(path, "new", &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(VdirFixture::read(path), "new") << c.what;
    }
    const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.filter(".tmp"), QStringList()) << "a temporary file left";
}

}  // namespace
