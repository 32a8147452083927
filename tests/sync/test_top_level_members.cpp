// Picking a few members out of a JSON object read in pieces: only members of
// the top-level object count, strings hide what looks like JSON, and a member
// is kept whole or not at all.

#include "sync/top_level_members.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(TopLevelMembers, PicksTheNamedMembersOfTheOuterObjectOnly) {
    struct Case {
        const char *name;
        QByteArray file;
        qint64 maxBytes;
        QByteArray expected;
    };
    const QByteArray pair = R"({"x":0,"a":[1],"b":"s"})";  // picked: {"a":[1],"b":"s"}, 17 bytes
    const QByteArray piece(70000, 'p');                       // more than one read
    const Case cases[] = {
        {"members in file order, others left", pair, 100, R"({"a":[1],"b":"s"})"},
        {"the result exactly at the limit", pair, 17, R"({"a":[1],"b":"s"})"},
        {"a byte under: the last member left out", pair, 16, R"({"a":[1]})"},
        {"a name that begins with a wanted one", R"({"ab":1,"a":2})", 100, R"({"a":2})"},
        {"nested names are not members", R"({"x":{"a":1},"b":[{"a":2}]})", 100, R"({"b":[{"a":2}]})"},
        {"strings hide brackets, quotes and names", R"({"x":"}\",{\"a\":9","a":"q\"}{,\\"})", 100,
         R"({"a":"q\"}{,\\"})"},
        {"blanks around tokens", "{ \"a\" : [ 1 , 2 ] ,\n \"b\" : null }", 100, R"({"a":[ 1 , 2 ],"b":null})"},
        {"a value longer than one read", R"({"x":")" + piece + R"(","b":")" + piece + R"("})", 200000,
         R"({"b":")" + piece + R"("})"},
        {"cut off after a member", R"({"a":[1],"x":[1,2)", 100, R"({"a":[1]})"},
        {"cut off inside a member", R"({"b":1,"a":[1,)", 100, R"({"b":1})"},
        {"no object", R"([{"a":1}])", 100, "{}"},
        {"an empty file", "", 100, "{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryFile f;
        ASSERT_TRUE(f.open());
        f.write(c.file);
        f.flush();
        EXPECT_EQ(TopLevelMembers::pick(f.handle(), {"a", "b"}, c.maxBytes), c.expected);
    }
}

TEST(TopLevelMembers, AFileThatCannotBeReadGivesNoMembers) {
    QTemporaryDir dir;  // opens, but every read of it fails
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TopLevelMembers::pick(fd, {"a"}, 100), "{}");
    ::close(fd);
}
