#include "platform/stores/json_file_defaults.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"
#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// When a store is opened (it dates a copy of a damaged file).
const QDateTime kOpenedAt(QDate(2026, 3, 9), QTime(8, 15), Qt::UTC);

void fill(DefaultsStore &s) {
    s.setBool("b", false);
    s.setInt("i", 5);
    s.setInt("big", (qint64(1) << 60) + 1);
    s.setDouble("d", 5.0);
    s.setDouble("inf", INFINITY);
    s.setString("s", "elastic");
    s.setStringList("l", {"a", "b"});
    s.setData("data", QByteArray("{\"id\":\"walk\"}\0x", 16));
    s.setDate("t", QDateTime(QDate(2026, 3, 9), QTime(8, 15, 30, 250), QTimeZone("Europe/Berlin")));
    s.setObject("o", QJsonObject{{"day", "2026-03-09"}, {"on", QJsonArray{0, 2}}});
    s.setArray("a", QJsonArray{"x", 1});
}

void expectFilled(const DefaultsStore &s) {
    EXPECT_EQ(s.boolean("b").opt(), false);
    EXPECT_EQ(s.integer("i").opt(), 5);
    EXPECT_EQ(s.integer("big").opt(), (qint64(1) << 60) + 1);
    EXPECT_EQ(s.number("d").opt(), 5.0);
    EXPECT_TRUE(std::isinf(s.number("inf").value));
    EXPECT_EQ(s.string("s").opt(), QStringLiteral("elastic"));
    EXPECT_EQ(s.stringList("l").opt(), (QStringList{"a", "b"}));
    EXPECT_EQ(s.data("data").value.size(), 16);
    EXPECT_EQ(s.date("t").value, QDateTime(QDate(2026, 3, 9), QTime(7, 15, 30, 250), QTimeZone::utc()));
    EXPECT_EQ(s.object("o").value.value("on").toArray().size(), 2);
    EXPECT_EQ(s.array("a").value, (QJsonArray{"x", 1}));
}

TEST(Defaults, TypesSurviveAFileRoundTrip) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("conf/suite.json");
    {
        auto s = JsonFileDefaults::open(path, kOpenedAt);
        ASSERT_TRUE(s);
        fill(*s);
        EXPECT_TRUE(s->lastWriteOk());
    }
    auto again = JsonFileDefaults::open(path, kOpenedAt);
    ASSERT_TRUE(again);
    expectFilled(*again);
    // A whole double stays a double and is not mistaken for an integer, and the
    // reverse; a false Boolean is not "missing".
    EXPECT_TRUE(again->integer("d").wrongType());
    EXPECT_TRUE(again->boolean("i").wrongType());
    EXPECT_TRUE(again->string("data").wrongType());
    EXPECT_TRUE(again->integer("nothing").missing());
    // A number read takes an integer too.
    EXPECT_EQ(again->number("i").opt(), 5.0);

    MemoryDefaults copy(*again);
    expectFilled(copy);
}

TEST(Defaults, RemoveAndUnchangedWrites) {
    MemoryDefaults m;
    m.setInt("work", 5);
    m.setInt("work", 5);
    m.setDate("t", QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone("Europe/Berlin")));
    m.setDate("t", QDateTime(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc()));
    EXPECT_EQ(m.changes(), 2);
    m.remove("work");
    m.remove("work");
    EXPECT_EQ(m.changes(), 3);
    EXPECT_FALSE(m.contains("work"));
    m.setDouble("len", 5.0);
    m.setInt("len", 5);
    m.setDouble("len", 5.0);
    EXPECT_EQ(m.changes(), 6) << "the same number under another type is a change";
    EXPECT_TRUE(m.integer("len").wrongType());

    QTemporaryDir tmp;
    auto s = JsonFileDefaults::open(tmp.filePath("s.json"), kOpenedAt);
    s->setString("eventID", "E1");
    s->remove("eventID");
    EXPECT_FALSE(JsonFileDefaults::open(tmp.filePath("s.json"), kOpenedAt)->contains("eventID"));
}

TEST(Defaults, DamagedSuiteIsSetAsideNotOverwritten) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"work\": 7, truncated");
    f.close();

    auto s = JsonFileDefaults::open(path, kOpenedAt);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setAsidePath());
    EXPECT_EQ(QFileInfo(*s->setAsidePath()).fileName(), QStringLiteral("suite.broken.json"));
    EXPECT_TRUE(s->keys().isEmpty());
    s->setInt("work", 5);
    EXPECT_EQ(SafeFiles::readAll(tmp.filePath("suite.broken.json")), QByteArray("{\"work\": 7, truncated"));
}

TEST(Defaults, EntriesOfUnknownTypeAreKept) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"wrenfieldDefaults":1,"values":{"future":{"colour":"#fff"},"work":{"int":9}}})");
    f.close();
    auto s = JsonFileDefaults::open(path, kOpenedAt);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->integer("work").opt(), 9);
    EXPECT_FALSE(s->contains("future"));
    s->setInt("work", 10);
    const auto root = QJsonDocument::fromJson(*SafeFiles::readAll(path)).object();
    EXPECT_EQ(root["values"].toObject()["future"].toObject()["colour"].toString(), QStringLiteral("#fff"));
}

TEST(Defaults, FolderThatCannotBeMadeFailsToOpen) {
    QTemporaryDir tmp;
    QFile blocker(tmp.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(JsonFileDefaults::open(tmp.filePath("plain-file/sub/suite.json"), kOpenedAt, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFiles, SetAsideNeverReplacesAnEarlierCopy) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("history.json");
    const QDateTime now(QDate(2026, 3, 9), QTime(8, 15, 0));
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "one"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_EQ(SafeFiles::setAside(path, now), tmp.filePath("history.broken.json"));
    // The copy is as readable as the file it keeps, no more.
    EXPECT_EQ(QFile::permissions(tmp.filePath("history.broken.json")) & 0x0777, 0x0640);
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "two"));
    EXPECT_EQ(SafeFiles::setAside(path, now), tmp.filePath("history.broken-20260309-081500.json"));
    ASSERT_TRUE(SafeFiles::writeAtomic(path, "three"));
    EXPECT_EQ(SafeFiles::setAside(path, now), tmp.filePath("history.broken-20260309-081500-2.json"));
    EXPECT_EQ(SafeFiles::readAll(tmp.filePath("history.broken.json")), QByteArray("one"));
    EXPECT_FALSE(SafeFiles::setAside(tmp.filePath("missing.json"), now));

    // A file whose reading fails (an I/O error: the process's own memory,
    // unmapped at its start) is not copied, and no part of a copy is left.
    const QString copy = tmp.filePath("unreadable.copy");
    EXPECT_FALSE(SafeFiles::copyRegularFile(QStringLiteral("/proc/self/mem"), copy));
    EXPECT_FALSE(QFileInfo::exists(copy));

    // A copy the disk has no room for fails and leaves nothing behind.
    const QString cut = tmp.filePath("cut.copy");
    EXPECT_EQ(inChildWithFileSizeLimit(2, [&] { return SafeFiles::copyRegularFile(path, cut) ? 1 : 0; }), 0);
    EXPECT_FALSE(QFileInfo::exists(cut));

    // Nor is a copy made over what is already at its target.
    const QString taken = tmp.filePath("taken.copy");
    ASSERT_TRUE(SafeFiles::writeAtomic(taken, "mine"));
    EXPECT_FALSE(SafeFiles::copyRegularFile(path, taken));
    EXPECT_EQ(SafeFiles::readAll(taken), QByteArray("mine"));
}

}  // namespace
