// Removing a folder with all it holds never reaches beyond it: not into a
// file system mounted inside it, not through a link put where a folder was.
// The removals run in a child process of their own: mounts in mount and user
// namespaces of its own (no root needed, nothing of the machine's changes),
// and without the powers of root (a folder without permissions is met as a
// user meets it, also when the tests run as root).

#include "brief/tree_removal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A child's exit code when the system gives it no namespaces of its own.
constexpr int kNoNamespace = 77;

bool writeText(const char *path, const std::string &text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

// Runs `body` in a child process and gives back what it wrote to its report
// (empty: all went as it should), or says how it ended. With `ownMounts`, the
// child is root in user and mount namespaces of its own; else it gives up
// every power of root it has.
struct Child {
    int code = -1;
    std::string report;
};
Child inChild(bool ownMounts, const std::function<void(std::string &report)> &body) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        if (ownMounts) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
            if (!writeText("/proc/self/setgroups", "deny") ||
                !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(kNoNamespace);
        } else {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2]{};
            if (::syscall(SYS_capset, &header, none) != 0) ::_exit(3);
        }
        std::string report;
        body(report);
        const bool said = ::write(pipe[1], report.data(), report.size()) == ssize_t(report.size());
        ::_exit(said ? 0 : 2);
    }
    ::close(pipe[1]);
    Child child;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;) child.report.append(buf, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) child.code = WEXITSTATUS(status);
    return child;
}

void put(const QString &path, const QByteArray &bytes, QFile::Permissions mode = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (mode) f.setPermissions(mode);
}

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// How many descriptors the process has open.
qsizetype openDescriptors() {
    return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

mode_t modeOf(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A file system mounted inside the folder, and a folder of the same file
// system mounted there again (a bind mount of the user's own folder), are
// left as they are: their mount points, what is under them and its mode. The
// rest goes. A folder that is itself a mount point is left whole.
TEST(TreeRemoval, NeverEntersAFileSystemMountedInsideIt) {
    struct Case {
        const char *name;
        const char *at;  // the mount point, in the tree ("" the tree itself)
        bool own;        // a file system of its own (tmpfs), else the user's folder bound there
    };
    const Case cases[] = {
        {"a file system of its own, deep in it", "a/b/mnt", true},
        {"the user's folder bound into it", "m", false},
        {"the user's folder bound over it", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree"), users = dir.filePath("users");
        ASSERT_TRUE(QDir().mkpath(tree + "/a/b") && QDir().mkpath(users + "/inner"));
        put(tree + "/loose", "x");
        put(tree + "/a/b/loose", "x");
        put(users + "/inner/notes.txt", "mine\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        ::chmod(QFile::encodeName(users).constData(), 0755);
        const QString point = *c.at ? tree + "/" + c.at : tree;
        ASSERT_TRUE(QDir().mkpath(point));

        const Child child = inChild(true, [&](std::string &report) {
            const QByteArray at = QFile::encodeName(point);
            if (c.own ? ::mount("none", at.constData(), "tmpfs", 0, "mode=0755") != 0
                      : ::mount(QFile::encodeName(users).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) {
                report = "could not mount: " + std::string(std::strerror(errno));
                return;
            }
            if (c.own) put(point + "/inner-notes.txt", "mine\n");
            const qsizetype open = openDescriptors();
            const bool gone = TreeRemoval::remove(QFile::encodeName(tree).constData());
            if (openDescriptors() != open) report += "a descriptor stays open; ";
            if (gone) report += "the tree is said to be gone; ";
            if (modeOf(point) != 0755) report += "the mount point's mode changed; ";
            if (c.own && read(point + "/inner-notes.txt") != "mine\n")
                report += "the mounted file system lost a file; ";
            if (*c.at && (QFile::exists(tree + "/loose") || QFile::exists(tree + "/a/b/loose")))
                report += "the rest of the tree stays; ";
        });
        if (child.code == kNoNamespace) GTEST_SKIP() << "this system gives no user and mount namespaces";
        ASSERT_EQ(child.code, 0);
        EXPECT_EQ(child.report, "");
        EXPECT_EQ(read(users + "/inner/notes.txt"), "mine\n");
        EXPECT_EQ(modeOf(users + "/inner/notes.txt"), 0640u);
        EXPECT_EQ(modeOf(users), 0755u);
    }
}

// Folders without the permissions a removal needs, as a script may leave
// them, are given them (they are the user's own) and go.
TEST(TreeRemoval, FoldersWithoutPermissionsGo) {
    for (const mode_t mode : {0000, 0100, 0300, 0500}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString tree = dir.filePath("tree");
        ASSERT_TRUE(QDir().mkpath(tree + "/shut/deeper"));
        put(tree + "/shut/x", "x");
        put(tree + "/shut/deeper/y", "y");
        for (const char *folder : {"/shut/deeper", "/shut"})
            ::chmod(QFile::encodeName(tree + folder).constData(), mode);
        const Child child = inChild(false, [&](std::string &report) {
            if (!TreeRemoval::remove(QFile::encodeName(tree).constData())) report += "the tree stays; ";
        });
        ASSERT_EQ(child.code, 0);
        EXPECT_EQ(child.report, "");
        EXPECT_FALSE(QFileInfo::exists(tree));
    }
}

// A folder without permissions is given them as the folder it is: a link
// put in its place after its open was refused is never followed, and what
// the link names keeps its mode. The tree still goes.
TEST(TreeRemoval, AModeIsNeverChangedThroughALink) {
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree"), outside = dir.filePath("outside.txt");
    ASSERT_TRUE(QDir().mkpath(tree + "/locked"));
    put(tree + "/locked/x", "x");
    ::chmod(QFile::encodeName(tree + "/locked").constData(), 0);
    put(outside, "the user's\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray target = QFile::encodeName(outside);

    bool raced = false;
    TreeRemoval::Options options;
    options.beforeModeChange = [&](int parent, const char *name) {
        if (raced) return;  // once
        raced = ::renameat(parent, name, parent, "moved") == 0 && ::symlinkat(target.constData(), parent, name) == 0;
    };
    const Child child = inChild(false, [&](std::string &report) {
        const bool gone = TreeRemoval::remove(QFile::encodeName(tree).constData(), options);
        if (!raced) report += "the open of the folder without permissions was not refused; ";
        if (!gone) report += "the tree stays; ";
    });
    ASSERT_EQ(child.code, 0);
    EXPECT_EQ(child.report, "");
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(read(outside), "the user's\n");
}
