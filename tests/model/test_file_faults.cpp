// The file helpers and the settings file under faults: a full disk, files that
// are not regular files or are far too large, and damaged files met again.
#include "file_faults.h"
#include "platform/stores/json_file_defaults.h"
#include "platform/defaults/safe_files.h"
#include "platform/defaults/save_reports.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 3, 9), QTime(8, 15), Qt::UTC);

using Status = BoundedRead::Result::Status;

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
         [&](const QString &p) { return !SafeFiles::writeAtomic(p, payload) && SaveReports::isFailing(p); }},
        {"the settings file", [](const QString &p) { JsonFileDefaults::open(p, kNow)->setInt("work", 25); },
         [&](const QString &p) {
             auto s = JsonFileDefaults::open(p, kNow);
             if (!s) return false;
             s->setString("note", QString::fromLatin1(payload));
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
    for (const Case &c : cases) {
        const BoundedRead::Result r = SafeFiles::read(tmp.filePath(c.name));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.reason.isEmpty(), c.status == Status::ok) << c.name;
        EXPECT_EQ(r.bytes, c.status == Status::ok ? QByteArray("[1]") : QByteArray()) << c.name;
    }
    EXPECT_EQ(SafeFiles::read(tmp.filePath("huge.json")).reason, QStringLiteral("larger than 64 MiB"));

    const BoundedRead::Result tail = BoundedRead::tail(tmp.filePath("plain.json"), 2);
    EXPECT_EQ(tail.bytes, QByteArray("1]"));
    EXPECT_EQ(tail.offset, 1);
    EXPECT_EQ(BoundedRead::tail(tmp.filePath("fifo.json"), 8192).status, Status::notRegular);
    EXPECT_EQ(BoundedRead::whole(tmp.filePath("plain.json"), 2).status, Status::tooLarge);
}

TEST(FileFaults, SettingsFileThatIsTooLargeIsSetAsideAndOneThatIsNoFileIsNotOpened) {
    QTemporaryDir tmp;
    const QString huge = tmp.filePath("huge/suite.json");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("huge")));
    ASSERT_TRUE(makeLargeFile(huge, SafeFiles::maxFileBytes + 1, R"({"wrenfieldDefaults":1,"values":{)"));
    auto s = JsonFileDefaults::open(huge, kNow);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->keys().isEmpty());
    ASSERT_TRUE(s->setAsidePath());
    EXPECT_EQ(QFileInfo(*s->setAsidePath()).size(), SafeFiles::maxFileBytes + 1);

    const QString fifo = tmp.filePath("suite.json");
    ASSERT_TRUE(makeFifo(fifo));
    QString error;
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

}  // namespace
