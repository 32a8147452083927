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
        s->flush();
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
    s->flush();
    const auto root = QJsonDocument::fromJson(*SafeFiles::readAll(path)).object();
    EXPECT_EQ(root["values"].toObject()["future"].toObject()["colour"].toString(), QStringLiteral("#fff"));
    s->remove("future");  // removed, it is gone from the file
    s->flush();
    EXPECT_FALSE(QJsonDocument::fromJson(*SafeFiles::readAll(path)).object()["values"].toObject().contains("future"));
}

// What a start saves, the next start reads back whole: a set-up suite with one
// long list keeps every setting (the list was once saved indented, five times
// its size, past what is read, and the next start reset everything).
TEST(Defaults, ASuiteWithALongListIsReadBackWhole) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    QStringList list;
    for (int i = 0; i < 200000; ++i) list << QString::number(1000 + i % 9000);
    {
        auto s = JsonFileDefaults::open(path, kOpenedAt);
        s->setBool("setupDone", true);
        s->setString("workMode", "classic");
        s->setStringList("words", list);
        s->flush();
        EXPECT_TRUE(s->lastWriteOk());
    }
    // As saved, and as an earlier version saved it (indented, some 5 MB).
    const QByteArray saved = SafeFiles::readAll(path).value_or("");
    const QByteArray indented = QJsonDocument::fromJson(saved).toJson(QJsonDocument::Indented);
    ASSERT_GT(indented.size(), 4 * 1024 * 1024);
    for (const QByteArray &bytes : {saved, indented}) {
        ASSERT_TRUE(SafeFiles::writeAtomic(path, bytes));
        testing::internal::CaptureStderr();
        auto again = JsonFileDefaults::open(path, kOpenedAt);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->setAsidePath());
        EXPECT_EQ(again->boolean("setupDone").opt(), true);
        EXPECT_EQ(again->string("workMode").opt(), QStringLiteral("classic"));
        EXPECT_TRUE(again->stringList("words").opt() == list);
    }
}

// The file is the one a user edits by hand: one setting a line, each value as
// compact JSON (a long list stays one line, and costs no more than its text).
TEST(Defaults, TheFileHoldsOneSettingALine) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    ASSERT_TRUE(SafeFiles::writeAtomic(
        path, R"({"wrenfieldDefaults": 1, "note": "mine", "values": {"future": {"colour": "#fff"}}})"));
    auto s = JsonFileDefaults::open(path, kOpenedAt);
    ASSERT_TRUE(s);
    s->setString("workMode", "classic");
    s->setStringList("calendarFolders", {"~/.calendars", "~/b \"q\""});
    s->setBool("focusGuard", true);
    s->flush();
    EXPECT_EQ(SafeFiles::readAll(path).value_or("").toStdString(),
              "{\n"
              "    \"note\": \"mine\",\n"
              "    \"values\": {\n"
              "        \"calendarFolders\": {\"strings\":[\"~/.calendars\",\"~/b \\\"q\\\"\"]},\n"
              "        \"focusGuard\": {\"bool\":true},\n"
              "        \"future\": {\"colour\":\"#fff\"},\n"
              "        \"workMode\": {\"string\":\"classic\"}\n"
              "    },\n"
              "    \"wrenfieldDefaults\": 1\n"
              "}\n");
    for (const QString &key : s->keys()) s->remove(key);
    s->flush();
    EXPECT_EQ(SafeFiles::readAll(path).value_or("").toStdString(),
              "{\n    \"note\": \"mine\",\n    \"values\": {\n        \"future\": {\"colour\":\"#fff\"}\n    },\n"
              "    \"wrenfieldDefaults\": 1\n}\n");
}

// No file is written that the next start would not read: a change that would
// make it larger than is read is not kept (the earlier value stays, in the
// store and in the file) and is said; a file of exactly that size is written
// and read back.
TEST(Defaults, AChangeThatWouldMakeTheFileLargerThanIsReadIsNotKept) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("suite.json");
    const qint64 bound = 4096;
    ASSERT_TRUE(SafeFiles::writeAtomic(path, R"({"wrenfieldDefaults":1,"values":{"future":{"colour":"#fff"}}})"));
    auto s = JsonFileDefaults::open(path, kOpenedAt, nullptr, bound);
    ASSERT_TRUE(s);
    s->setString("workMode", "classic");
    s->setString("note", "");
    s->flush();
    const qint64 room = bound - QFileInfo(path).size();
    for (const qint64 extra : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(extra);
        const QByteArray before = SafeFiles::readAll(path).value_or("");
        testing::internal::CaptureStderr();
        s->setString("note", QString(room + extra, 'n'));
        s->flush();
        const std::string said = testing::internal::GetCapturedStderr();
        auto again = JsonFileDefaults::open(path, kOpenedAt, nullptr, bound);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->setAsidePath());
        EXPECT_EQ(again->string("workMode").opt(), QStringLiteral("classic"));
        if (extra == 0) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(QFileInfo(path).size(), bound);
            EXPECT_EQ(again->string("note").opt().value_or("").size(), room);
        } else {
            EXPECT_EQ(said, "wrenfield: " + path.toStdString() +
                                ": the change of \"note\" is not kept: the settings file would be larger than 4 KiB, "
                                "more than is read at start\n");
            EXPECT_EQ(SafeFiles::readAll(path), before);
            EXPECT_EQ(s->string("note").opt().value_or("").size(), room) << "the earlier value stays";
            EXPECT_TRUE(s->lastWriteOk());
        }
    }
    testing::internal::CaptureStderr();
    s->setString("future", QString(bound, 'f'));  // an entry of a type not known here stays too
    s->flush();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    s->setString("workMode", "elastic");  // what fits is still saved
    s->flush();
    EXPECT_EQ(JsonFileDefaults::open(path, kOpenedAt, nullptr, bound)->string("workMode").opt(),
              QStringLiteral("elastic"));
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
