// The file helpers and the settings file under faults: a full disk, files that
// are not regular files or are far too large, and damaged files met again.
#include "file_faults.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"
#include "platform/secrets/file_secret_store.h"
#include "support/open_descriptors.h"
#include "support/scoped_app.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 9), QTime(8, 15), Qt::UTC);

using Status = BoundedRead::Result::Status;

// Saves that failed before (in folders now gone) are not this test's.
void forgetEveryFailure() {
    for (const QString &p : SaveReports::failingPaths()) SaveReports::forget(p);
}

TEST(FileFaults, AFullDiskLeavesTheOldFileWholeAndTheSaveFails) {
    // Smaller than Qt's write buffer, so that a buffered write would only fail
    // at the flush inside commit(); larger than the child may write.
    const QByteArray payload(8000, 'x');
    const rlim_t limit = 4096;
    struct Writer {
        const char *what;
        std::function<void(const QString &)> before;  // the old file, made by the parent
        std::function<bool(const QString &)> failsToSave;
    };
    const Writer writers[] = {
        {"an atomic write", [](const QString &p) { ASSERT_TRUE(SafeFiles::writeAtomic(p, "[1, 2, 3]")); },
         [&](const QString &p) {
             QString why;
             return !SafeFiles::writeAtomic(p, payload, &why) && why == "File too large" && SaveReports::isFailing(p);
         }},
        {"the settings file", [](const QString &p) { JsonFileDefaults::open(p, kNow)->setInt("work", 25); },
         [&](const QString &p) {
             auto s = JsonFileDefaults::open(p, kNow);
             if (!s) return false;
             s->setString("note", QString::fromLatin1(payload));
             s->flush();
             return !s->lastWriteOk() && s->integer("work").opt() == 25;
         }},
    };
    for (const Writer &w : writers) {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("file.json");
        w.before(path);
        const QByteArray old = SafeFiles::readAll(path).value_or("<missing>");
        EXPECT_EQ(inChildWithFileSizeLimit(limit, [&] { return w.failsToSave(path) ? 0 : 1; }), 0) << w.what;
        EXPECT_EQ(SafeFiles::readAll(path), old) << w.what;
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"file.json"}) << w.what << ": no temporary left";
    }
}

TEST(FileFaults, OnlyRegularFilesOfBoundedSizeAreRead) {
    QTemporaryDir tmp;
    ASSERT_TRUE(makeFifo(tmp.filePath("fifo.json")));  // no writer: opening it blocking would wait for good
    ASSERT_TRUE(QDir(tmp.path()).mkdir("folder.json"));
    ASSERT_TRUE(makeLargeFile(tmp.filePath("huge.json"), SafeFiles::maxFileBytes + 1, "[]"));
    ASSERT_TRUE(SafeFiles::writeAtomic(tmp.filePath("plain.json"), "[1]"));
    struct Case {
        const char *name;
        Status status;
    };
    const Case cases[] = {
        {"fifo.json", Status::notRegular}, {"folder.json", Status::notRegular}, {"huge.json", Status::tooLarge},
        {"missing.json", Status::missing}, {"plain.json", Status::ok},
    };
    const int open = descriptorsOpenUnder(tmp.path());
    for (const Case &c : cases) {
        const BoundedRead::Result r = SafeFiles::read(tmp.filePath(c.name));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.reason.isEmpty(), c.status == Status::ok) << c.name;
        EXPECT_EQ(r.bytes, c.status == Status::ok ? QByteArray("[1]") : QByteArray()) << c.name;
        EXPECT_EQ(SafeFiles::readAll(tmp.filePath(c.name)).has_value(), c.status == Status::ok)
            << c.name << ": what cannot be read is no empty file";
    }
    EXPECT_EQ(SafeFiles::read(tmp.filePath("huge.json")).reason, QStringLiteral("larger than 64 MiB"));

    const BoundedRead::Result tail = BoundedRead::tail(tmp.filePath("plain.json"), 2);
    EXPECT_EQ(tail.bytes, QByteArray("1]"));
    EXPECT_EQ(tail.offset, 1);
    EXPECT_EQ(BoundedRead::tail(tmp.filePath("fifo.json"), 8192).status, Status::notRegular);
    EXPECT_EQ(BoundedRead::whole(tmp.filePath("plain.json"), 2).status, Status::tooLarge);
    EXPECT_EQ(descriptorsOpenUnder(tmp.path()), open) << "every read closes what it opened";

    BoundedRead::Result error;
    qint64 size = -1;
    const int fd = BoundedRead::openRegular(tmp.filePath("plain.json"), error, &size);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(size, 3);
}

// The reason given for a file over its limit names the limit in the largest
// whole unit.
TEST(FileFaults, AFileOverItsLimitIsSaidInTheLargestWholeUnit) {
    const struct {
        qint64 limit;
        const char *reason;
    } cases[] = {
        {1023, "larger than 1023 bytes"},
        {1024, "larger than 1 KiB"},
        {1025, "larger than 1025 bytes"},
        {256 * 1024, "larger than 256 KiB"},
        {1024 * 1024 - 1024, "larger than 1023 KiB"},
        {1024 * 1024, "larger than 1 MiB"},
        {1024 * 1024 + 1024, "larger than 1025 KiB"},
        {64 * 1024 * 1024, "larger than 64 MiB"},
    };
    for (const auto &c : cases) EXPECT_EQ(BoundedRead::tooLargeReason(c.limit), QString(c.reason)) << c.limit;
}

// A file that holds more than its size said when it was opened (it grew
// meanwhile; the kernel's own files always do): a whole read still keeps to
// its limit and gives nothing, a tail gives what fits.
TEST(FileFaults, AFileThatGrewAfterItWasMeasuredIsReadNoFurtherThanTheLimit) {
    const QString grown = "/proc/self/status";  // size 0, some hundred bytes
    ASSERT_EQ(QFileInfo(grown).size(), 0);
    const BoundedRead::Result whole = BoundedRead::whole(grown, 16);
    EXPECT_EQ(whole.status, Status::tooLarge);
    EXPECT_EQ(whole.bytes, QByteArray());
    EXPECT_EQ(whole.reason, QStringLiteral("larger than 16 bytes"));
    const BoundedRead::Result tail = BoundedRead::tail(grown, 16);
    EXPECT_EQ(tail.status, Status::ok);
    EXPECT_EQ(tail.offset, 0);
    EXPECT_EQ(tail.bytes.size(), 16);
    EXPECT_TRUE(tail.bytes.startsWith("Name:")) << tail.bytes.constData();
}

// A settings file larger than is read may well be a good one: it is neither
// taken for damaged (copied aside, every setting reset) nor written over, and
// the store is not opened, saying why.
TEST(FileFaults, SettingsFileThatIsTooLargeOrNoFileIsLeftAsItIsAndNotOpened) {
    QTemporaryDir tmp;
    const QString huge = tmp.filePath("huge/suite.json");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("huge")));
    ASSERT_TRUE(makeLargeFile(huge, JsonFileDefaults::maxFileBytes + 1, R"({"wrenfieldDefaults":1,"values":{)"));
    QString error;
    EXPECT_FALSE(JsonFileDefaults::open(huge, kNow, &error));
    EXPECT_EQ(error, huge +
                         " is larger than 64 MiB, more than is read: it is left as it is, and settings are "
                         "neither read from it nor saved to it");
    EXPECT_EQ(QDir(tmp.filePath("huge")).entryList(QDir::Files | QDir::Hidden), QStringList{"suite.json"});
    EXPECT_EQ(QFileInfo(huge).size(), JsonFileDefaults::maxFileBytes + 1);

    const QString fifo = tmp.filePath("suite.json");
    ASSERT_TRUE(makeFifo(fifo));
    EXPECT_FALSE(JsonFileDefaults::open(fifo, kNow, &error));
    EXPECT_TRUE(error.contains("not a regular file")) << qPrintable(error);
}

TEST(SafeFiles, TheCopyAsideKeepsTheWholeNameAndIsMadeOncePerContent) {
    const struct {
        const char *name, *copy;
    } names[] = {
        {"history.json", "history.broken.json"},
        {"com.kestiv.wrenfield.sandbox.json", "com.kestiv.wrenfield.sandbox.broken.json"},
        {"notes", "notes.broken"},
    };
    for (const auto &n : names) EXPECT_EQ(QFileInfo(SafeFiles::brokenName(n.name)).fileName(), n.copy) << n.name;

    QTemporaryDir tmp;
    const QString suite = tmp.filePath("com.kestiv.wrenfield.sandbox.json");
    ASSERT_TRUE(SafeFiles::writeAtomic(suite, "{ damaged"));
    auto s = JsonFileDefaults::open(suite, kNow);
    ASSERT_TRUE(s && s->setAsidePath());
    EXPECT_EQ(QFileInfo(*s->setAsidePath()).fileName(), QStringLiteral("com.kestiv.wrenfield.sandbox.broken.json"));

    // The same damaged content met again (another start) keeps its one copy;
    // a different damage gets its own.
    const QString path = tmp.filePath("activities.json");
    const QDateTime now(QDate(2026, 3, 9), QTime(8, 15, 0));
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "{ one"));
    EXPECT_EQ(SafeFiles::setAside(path, now), tmp.filePath("activities.broken.json"));
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "{ two"));
    EXPECT_EQ(SafeFiles::setAside(path, now), tmp.filePath("activities.broken-20260309-081500.json"));
    EXPECT_EQ(SafeFiles::setAside(path, now.addSecs(60)), tmp.filePath("activities.broken-20260309-081500.json"));
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "{ one"));
    EXPECT_EQ(SafeFiles::setAside(path, now.addSecs(60)), tmp.filePath("activities.broken.json"));
    EXPECT_EQ(QDir(tmp.path()).entryList({"activities.broken*"}).size(), 2);
}

// A replaced file keeps its permissions (here ones no umask would give a new
// file); a new one is the user's only.
TEST(SafeFiles, AReplacedFileOrFolderKeepsItsPermissionsAndANewOneIsTheUsersOnly) {
    QTemporaryDir tmp;
    const QString kept = tmp.filePath("shared.json"), made = tmp.filePath("new.json");
    const auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    ASSERT_TRUE(SafeFiles::writeAtomic(kept, "[1]"));
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0604), 0);
    ASSERT_TRUE(SafeFiles::writeAtomic(kept, "[2]"));
    ASSERT_TRUE(SafeFiles::writeAtomic(made, "[3]"));
    EXPECT_EQ(SafeFiles::readAll(kept), QByteArray("[2]"));
    EXPECT_EQ(mode(kept), 0604);
    EXPECT_EQ(mode(made), 0600);

    const QString newFolder = tmp.filePath("a/b"), oldFolder = tmp.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(oldFolder));
    ASSERT_EQ(::chmod(QFile::encodeName(oldFolder).constData(), 0750), 0);
    ASSERT_TRUE(SafeFiles::makePrivateFolder(newFolder));
    ASSERT_TRUE(SafeFiles::makePrivateFolder(oldFolder));
    EXPECT_EQ(mode(newFolder), 0700);
    EXPECT_EQ(mode(oldFolder), 0750) << "a folder that is there is left as its owner set it";
}

// What an atomic write cut short leaves ("<name>.tmp-<1 to 10 of 0-9a-z>") is
// removed when the folder is claimed: regular files of that exact shape only;
// a link of that shape stays, and so does what it points to.
TEST(SafeFiles, LeftOverTemporariesOfTheWriterAndNothingElseAreRemoved) {
    QTemporaryDir tmp, outside;
    const QDir dir(tmp.path());
    const struct {
        const char *name;
        bool removed;
    } files[] = {
        {"history.json.tmp-a", true},                 // the shortest suffix
        {"sync-cache.json.tmp-zzzzzzzzzz", true},     // the longest
        {"todos.json.tmp-09az", true},                // the writer's first and last digits and letters
        {"sync-cache.json.tmp-0123456789a", false},   // one longer
        {"history.json.tmp-", false},                 // no suffix
        {".tmp-abc", false},                          // no name before it
        {"history.json.tmp-ABC", false},              // not the writer's digits
        {"history.json.tmp-ab.c", false},
        {"history.json", false},
    };
    for (const auto &f : files) ASSERT_TRUE(SafeFiles::writeAtomic(dir.filePath(f.name), "left"));
    const QString target = QDir(outside.path()).filePath("elsewhere.json");
    ASSERT_TRUE(SafeFiles::writeAtomic(target, "keep"));
    ASSERT_TRUE(QFile::link(target, dir.filePath("context.json.tmp-l1nk")));
    ASSERT_TRUE(dir.mkdir("folder.json.tmp-abc"));
    ASSERT_TRUE(makeFifo(dir.filePath("fifo.json.tmp-abc")));

    const int open = descriptorsOpenUnder(tmp.path());
    EXPECT_EQ(SafeFiles::removeLeftoverTemporaries(tmp.path()), 3);
    EXPECT_EQ(descriptorsOpenUnder(tmp.path()), open) << "the folder's listing is closed";
    for (const auto &f : files) EXPECT_EQ(QFileInfo::exists(dir.filePath(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(QFileInfo(dir.filePath("context.json.tmp-l1nk")).isSymLink());
    EXPECT_EQ(SafeFiles::readAll(target), "keep");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.json.tmp-abc")).isDir());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("fifo.json.tmp-abc")));
}

TEST(FileFaults, EveryWriterRefusesALinkAFifoOrAFolderAndLeavesItAsItIs) {
    QTemporaryDir tmp, outside;
    const QString precious = outside.filePath("precious.txt");
    ASSERT_TRUE(SafeFiles::writeAtomic(precious, "keep me"));
    const QString device = outside.filePath("device");  // a FIFO stands in for a device node
    ASSERT_TRUE(makeFifo(device));
    struct Place {
        const char *what;
        std::function<bool(const QString &)> make;
    };
    const Place places[] = {
        {"a link to a file outside", [&](const QString &p) { return QFile::link(precious, p); }},
        {"a link to a device", [&](const QString &p) { return QFile::link(device, p); }},
        {"a FIFO", [](const QString &p) { return makeFifo(p); }},
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }},
    };
    struct Writer {
        const char *what;
        std::function<bool(const QString &folder, const QString &file)> writes;
    };
    const Writer writers[] = {
        {"an atomic write",
         [](const QString &, const QString &file) { return SafeFiles::writeAtomic(file, "[1, 2, 3]"); }},
        {"the settings file",
         [](const QString &, const QString &file) {
             auto s = JsonFileDefaults::open(file, kNow);
             if (!s) return false;
             s->setInt("work", 25);
             s->flush();
             return s->lastWriteOk();
         }},
        {"the secrets file",
         [](const QString &folder, const QString &) {
             bool ok = true;
             FileSecretStore(folder).setValue("syncToken", "t-1", [&](bool r) { ok = r; });
             return ok;
         }},
    };
    int n = 0;
    for (const Writer &w : writers)
        for (const Place &p : places) {
            SCOPED_TRACE(std::string(w.what) + " over " + p.what);
            const QString folder = tmp.filePath(QString::number(++n));
            ASSERT_TRUE(QDir().mkdir(folder));
            const QString file = QDir(folder).filePath("secrets.json");
            ASSERT_TRUE(p.make(file));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(w.writes(folder, file));
            testing::internal::GetCapturedStderr();
            const QFileInfo after(file);
            EXPECT_TRUE(after.isSymLink() || after.isDir() || !after.isFile());
        }
    EXPECT_EQ(SafeFiles::readAll(precious), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(device).isFile());
    forgetEveryFailure();
}

// A save that cannot be made says why, in the words the user then reads.
TEST(FileFaults, ASaveThatCannotBeMadeSaysWhy) {
    QTemporaryDir tmp, outside;
    const QString elsewhere = outside.filePath("elsewhere.json");
    ASSERT_TRUE(SafeFiles::writeAtomic(elsewhere, "[1]"));
    const struct {
        const char *what;
        QString path;
        std::function<bool(const QString &)> make;
        QString why;
    } cases[] = {
        {"no folder", tmp.filePath("missing/file.json"), [](const QString &) { return true; },
         "No such file or directory"},
        {"a name too long", tmp.filePath(QString(300, 'n') + ".json"), [](const QString &) { return true; },
         "File name too long"},
        {"a name with no room for the temporary's suffix", tmp.filePath(QString(245, 'n') + ".json"),
         [](const QString &) { return true; }, "File name too long"},
        {"a link", tmp.filePath("link.json"), [&](const QString &p) { return QFile::link(elsewhere, p); },
         "it is a symbolic link, which is not followed"},
        {"a folder", tmp.filePath("folder.json"), [](const QString &p) { return QDir().mkdir(p); }, "it is a folder"},
        {"a FIFO", tmp.filePath("fifo.json"), [](const QString &p) { return makeFifo(p); },
         "it is not a regular file"},
    };
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        ASSERT_TRUE(c.make(c.path)) << c.what;
        QString why;
        EXPECT_FALSE(SafeFiles::writeAtomic(c.path, "[2]", &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_TRUE(SaveReports::isFailing(c.path)) << c.what;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SafeFiles::readAll(elsewhere), QByteArray("[1]"));

    // A failure with nothing held for it is left to its writer: trying again skips it.
    EXPECT_FALSE(SafeFiles::writeAtomic(cases[0].path, "[3]", nullptr, {.keepForRetry = false}));
    SaveReports::retryNow();
    EXPECT_TRUE(SaveReports::isFailing(cases[0].path));

    // A failure forgotten is heard; forgetting what is not failing is not.
    int heard = 0;
    const int listener = SaveReports::subscribe([&] { ++heard; });
    SaveReports::forget(cases[0].path);
    SaveReports::forget(cases[0].path);
    SaveReports::unsubscribe(listener);
    EXPECT_FALSE(SaveReports::isFailing(cases[0].path));
    EXPECT_EQ(heard, 1);
    forgetEveryFailure();
}

// The folder gives way to a plain file: saves into it fail, for root as well.
struct BlockedFolder {
    QString folder;
    QString away;
    explicit BlockedFolder(const QString &f) : folder(f), away(f + "-away") {
        QDir().rename(folder, away);
        QFile file(folder);
        file.open(QIODevice::WriteOnly);
    }
    void unblock() {
        QFile::remove(folder);
        QDir().rename(away, folder);
    }
};

TEST(SaveReports, WhatFailedIsWrittenBackOnTheRetryCadenceUnlessTheFileChangedMeanwhile) {
    ScopedApp app;
    forgetEveryFailure();
    SaveReports::setRetryIntervalMs(20);
    int heard = 0;
    const int listener = SaveReports::subscribe([&] { ++heard; });
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("app");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString kept = QDir(folder).filePath("history.json");
    const QString theirs = QDir(folder).filePath("todos.json");
    ASSERT_TRUE(SafeFiles::writeAtomic(kept, "[1]"));
    ASSERT_TRUE(SafeFiles::writeAtomic(theirs, "[1]"));

    BlockedFolder blocked(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SafeFiles::writeAtomic(kept, "[1,2]"));
    EXPECT_FALSE(SafeFiles::writeAtomic(theirs, "[1,2]"));
    EXPECT_EQ(SaveReports::failingPaths(), (QStringList{kept, theirs}));
    EXPECT_TRUE(SaveReports::summary().startsWith("⚠️ Not saved: history.json, todos.json (Not a directory)"))
        << qPrintable(SaveReports::summary());
    EXPECT_EQ(heard, 2);

    // The folder is back, and someone else has written one of the files meanwhile.
    blocked.unblock();
    QString why;
    ASSERT_TRUE(SafeFiles::replaceFile(theirs, "[9]", why)) << qPrintable(why);
    ASSERT_TRUE(waitFor([&] { return !SaveReports::isFailing(kept) && !SaveReports::isFailing(theirs); }));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(SafeFiles::readAll(kept), QByteArray("[1,2]"));
    EXPECT_EQ(SafeFiles::readAll(theirs), QByteArray("[9]"));
    EXPECT_TRUE(said.contains(kept + " is saved again")) << qPrintable(said);
    EXPECT_TRUE(said.contains(theirs + " was changed by something else")) << qPrintable(said);
    EXPECT_TRUE(SaveReports::summary().isEmpty());
    EXPECT_GE(heard, 3);

    // What the retry wrote is this run's own file: a later failed save of it is
    // written back as well, not taken for someone else's change.
    // Another file's save that works tries what waits at once.
    BlockedFolder again(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SafeFiles::writeAtomic(kept, "[1,2,3]"));
    again.unblock();
    int before = heard;
    EXPECT_TRUE(SafeFiles::writeAtomic(QDir(folder).filePath("work.json"), "[]"));
    EXPECT_FALSE(SaveReports::isFailing(kept));
    EXPECT_EQ(SafeFiles::readAll(kept), QByteArray("[1,2,3]"));
    EXPECT_EQ(heard, before + 1);

    // The file's own next save that works ends its failure, said and heard.
    BlockedFolder third(folder);
    EXPECT_FALSE(SafeFiles::writeAtomic(kept, "[4]"));
    third.unblock();
    before = heard;
    EXPECT_TRUE(SafeFiles::writeAtomic(kept, "[5]"));
    const QString saidAgain = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(SaveReports::isFailing(kept));
    EXPECT_EQ(heard, before + 1);
    EXPECT_TRUE(saidAgain.endsWith(kept + " is saved again\n")) << qPrintable(saidAgain);

    // A retry that only drops what was held is heard too.
    BlockedFolder fourth(folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SafeFiles::writeAtomic(theirs, "[6]"));
    fourth.unblock();
    ASSERT_TRUE(SafeFiles::replaceFile(theirs, "[7]", why)) << qPrintable(why);
    before = heard;
    SaveReports::retryNow();
    EXPECT_FALSE(SaveReports::isFailing(theirs));
    EXPECT_EQ(SafeFiles::readAll(theirs), QByteArray("[7]"));
    EXPECT_EQ(heard, before + 1);

    // A retry that fails for another reason shows that reason.
    const QString fresh = QDir(folder).filePath("notes.json");
    BlockedFolder fifth(folder);
    EXPECT_FALSE(SafeFiles::writeAtomic(fresh, "[8]"));
    fifth.unblock();
    ASSERT_TRUE(QDir().mkdir(fresh));
    SaveReports::retryNow();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SaveReports::summary(), QStringLiteral("⚠️ Not saved: notes.json (it is a folder); trying again each minute"));
    SaveReports::forget(fresh);
    SaveReports::unsubscribe(listener);
    SaveReports::setRetryIntervalMs(60000);
}

// A retry runs only while something waits to be written, never before its
// interval is up; a new interval holds at once.
TEST(SaveReports, RetriesRunOnTheirIntervalAndOnlyWhileSomethingWaits) {
    ScopedApp app;
    forgetEveryFailure();
    const auto running = [&] {
        int n = 0;
        for (const QTimer *t : app.findChildren<QTimer *>()) n += t->isActive();
        return n;
    };
    int tries = 0;
    const QString path = "/nowhere/todos.json";
    testing::internal::CaptureStderr();
    SaveReports::failed(path, "full", [&](QString &why) {
        ++tries;
        why = "still full";
        return SaveReports::RetryResult::failed;
    });
    EXPECT_EQ(running(), 1);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(tries, 0) << "nothing is tried before the interval is up";
    SaveReports::setRetryIntervalMs(1);
    EXPECT_TRUE(waitFor([&] { return tries >= 2; }));
    SaveReports::forget(path);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(running(), 0) << "nothing runs while every save works";
    SaveReports::setRetryIntervalMs(60000);
}

// Someone else's file is kept however it was changed while the save failed,
// even when all but one of what tells files apart matches what this run wrote:
// a new file put in its place, written over where it is, or given back its
// time (as tools that keep times do).
TEST(SaveReports, AFileChangedMeanwhileIsKeptWhicheverOfItsMarksAloneDiffers) {
    const auto modified = [](const QString &p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st.st_mtim;
    };
    const auto setModified = [](const QString &p, timespec t) {
        const timespec times[2] = {t, t};
        return ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0) == 0;
    };
    const auto writeInPlace = [](const QString &p, const QByteArray &bytes) {
        QFile f(p);
        return f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size();
    };
    const struct {
        const char *what;
        QByteArray theirs;
        std::function<bool(const QString &file, timespec written)> change;
    } cases[] = {
        {"a new file of the same size and time", "[9]",
         [&](const QString &file, timespec written) {
             const QString other = file + ".theirs";
             QFile f(other);
             return f.open(QIODevice::WriteOnly) && f.write("[9]") == 3 && (f.close(), setModified(other, written)) &&
                    QFile::rename(file, file + ".old") && QFile::rename(other, file);
         }},
        {"written over in place, the same size", "[9]",
         [&](const QString &file, timespec written) {
             ++written.tv_sec;
             return writeInPlace(file, "[9]") && setModified(file, written);
         }},
        {"written over in place and given back its time", "[9,9]",
         [&](const QString &file, timespec written) {
             return writeInPlace(file, "[9,9]") && setModified(file, written);
         }},
    };
    forgetEveryFailure();
    for (const auto &c : cases) {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("app");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString file = QDir(folder).filePath("todos.json");
        ASSERT_TRUE(SafeFiles::writeAtomic(file, "[1]"));
        const timespec written = modified(file);
        BlockedFolder blocked(folder);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SafeFiles::writeAtomic(file, "[1,2]")) << c.what;
        blocked.unblock();
        ASSERT_TRUE(c.change(file, written)) << c.what;
        SaveReports::retryNow();
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_FALSE(SaveReports::isFailing(file)) << c.what;
        EXPECT_EQ(SafeFiles::readAll(file), c.theirs) << c.what;
        EXPECT_TRUE(said.contains(file + " was changed by something else")) << c.what << ": " << qPrintable(said);
    }
}

// The user's line names each failing file once, at most three of them, with
// the reason of the first.
TEST(SaveReports, TheLineNamesEachFileOnceAndAtMostThree) {
    forgetEveryFailure();
    const struct {
        QStringList paths;
        QString line;
    } cases[] = {
        {{"/a/history.json"}, "⚠️ Not saved: history.json (full)"},
        {{"/a/history.json", "/b/history.json"}, "⚠️ Not saved: history.json (full)"},
        {{"/a/history.json", "/a/todos.json", "/a/work.json"}, "⚠️ Not saved: history.json, todos.json, work.json (full)"},
        {{"/a/history.json", "/a/todos.json", "/a/work.json", "/b/history.json"},
         "⚠️ Not saved: history.json, todos.json, work.json (full)"},
        {{"/a/history.json", "/a/todos.json", "/a/work.json", "/a/zones.json"},
         "⚠️ Not saved: history.json, todos.json, work.json and 1 more (full)"},
    };
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        for (const QString &p : c.paths) SaveReports::failed(p, "full");
        EXPECT_EQ(SaveReports::summary(), c.line) << qPrintable(c.paths.join(' '));
        forgetEveryFailure();
    }
    testing::internal::GetCapturedStderr();
}

TEST(FileFaults, ADamagedSecretsFileIsSetAsideBeforeATokenReplacesIt) {
    QTemporaryDir tmp;
    const QString file = tmp.filePath("secrets.json");
    const QByteArray damaged = R"({"syncToken": "t-1", "byoaiToken": )";
    ASSERT_TRUE(SafeFiles::writeAtomic(file, damaged));
    testing::internal::CaptureStderr();
    FileSecretStore store(tmp.path());
    EXPECT_FALSE(store.value("syncToken"));
    bool ok = false;
    store.setValue("byoaiToken", "b-2", [&](bool r) { ok = r; });
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(ok);
    EXPECT_EQ(SafeFiles::readAll(tmp.filePath("secrets.broken.json")), damaged);
    EXPECT_TRUE(said.contains(file + " cannot be read") && said.contains(tmp.filePath("secrets.broken.json")))
        << qPrintable(said);
    EXPECT_EQ(FileSecretStore(tmp.path()).value("byoaiToken"), QString("b-2"));

    // A secrets file that can't be copied aside (no regular file) is never replaced.
    QTemporaryDir other;
    ASSERT_TRUE(makeFifo(other.filePath("secrets.json")));
    testing::internal::CaptureStderr();
    FileSecretStore blocked(other.path());
    std::optional<bool> written;
    blocked.setValue("syncToken", "t-3", [&](bool r) { written = r; });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, false);
    EXPECT_FALSE(QFileInfo(other.filePath("secrets.json")).isFile());
}

}  // namespace
