// Opening our own files ("allowlist.json", "activities.json") on a desktop of the
// test's own: XDG folders in a temporary folder with fake applications, never the
// machine's. A file no application is set for opens in the plain-text editor when it
// is text; when nothing opens it, the window the user clicked in says so.
#include "app/desktop/saying_opener.h"
#include "platform/opener/desktop_opener.h"
#include "tests/desktop/test_servers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The test's desktop: a config folder, the user's data folder "home" and the
// system's "system", each empty until a case writes into it.
struct FakeDesktop {
    QTemporaryDir dir;
    QStringList desktops;

    DefaultApps::Folders folders() const {
        return {{dir.filePath(QStringLiteral("config"))},
                {dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("system"))},
                desktops};
    }
    // Writes `text` to `path` under the desktop's folder; the written file's path.
    QString write(const QString &path, const QByteArray &text) const {
        const QString full = dir.filePath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size()) << full.toStdString();
        return full;
    }
    // An application entry in a data folder ("home" or "system").
    void app(const QString &folder, const QString &id, const QByteArray &exec, const QByteArray &mimeTypes,
             const QByteArray &extra = {}) const {
        write(folder + QStringLiteral("/applications/") + id, "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() +
                                                                  "\nExec=" + exec + "\nMimeType=" + mimeTypes + "\n" +
                                                                  extra);
    }
};

// What the opener did: handed the link to the desktop, or started a program.
struct Done {
    QList<QUrl> desktop;
    QList<LaunchCommand> started;
};

DesktopOpener openerOn(const FakeDesktop &d, Done &done) {
    DesktopOpener::Neighbours n;
    n.folders = d.folders();
    n.desktop = [&done](const QUrl &url) {
        done.desktop << url;
        return true;
    };
    n.start = [&done](const LaunchCommand &c) {
        done.started << c;
        return true;
    };
    return DesktopOpener(n);
}

}  // namespace

// Which application opens a JSON file (or another of our files), by what the desktop has.
TEST(DesktopOpener, AFileNoApplicationTakesOpensInThePlainTextEditor) {
    struct Case {
        const char *name;
        QString file;  // the file opened, in the data folder
        std::function<void(FakeDesktop &)> setUp;
        enum { desktop, started, nothing } outcome;
        QString program;  // the program started
    } cases[] = {
        {"an application takes JSON: the desktop opens it",
         "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "jsonview.desktop", "jsonview %f", "application/json;");
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
         },
         Case::desktop,
         {}},
        {"an application takes the type under its other name: the desktop opens it",
         "brief.md",
         [](FakeDesktop &d) {
             d.app("system", "mdview.desktop", "mdview %f", "text/x-markdown;");
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
         },
         Case::desktop,
         {}},
        {"only a text editor: it opens the JSON", "allowlist.json",
         [](FakeDesktop &d) { d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;"); }, Case::started,
         "mousepad"},
        {"the first installed default for plain text wins over the other editors", "activities.json",
         [](FakeDesktop &d) {
             d.app("system", "aaa-editor.desktop", "aaa-editor %f", "text/plain;");
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
             d.write("config/mimeapps.list",
                     "[Default Applications]\ntext/plain=gone.desktop;mousepad.desktop;aaa-editor.desktop;\n");
         },
         Case::started, "mousepad"},
        {"the desktop's own list comes before the common one", "allowlist.json",
         [](FakeDesktop &d) {
             d.desktops = QStringList{QStringLiteral("xfce")};
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
             d.app("system", "vim.desktop", "vim %F", "text/plain;");
             d.write("config/mimeapps.list", "[Default Applications]\ntext/plain=vim.desktop\n");
             d.write("config/xfce-mimeapps.list", "[Default Applications]\ntext/plain=mousepad.desktop\n");
         },
         Case::started, "mousepad"},
        {"the user's entry stands for the system's of the same id", "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
             d.app("home", "mousepad.desktop", "my-mousepad %U", "text/plain;");
         },
         Case::started, "my-mousepad"},
        {"an entry the user hid is not installed",
         "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
             d.app("home", "mousepad.desktop", "mousepad %U", "text/plain;", "Hidden=true\n");
         },
         Case::nothing,
         {}},
        {"a removed association is not taken",
         "allowlist.json",
         [](FakeDesktop &d) {
             d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;");
             d.write("home/applications/mimeapps.list", "[Removed Associations]\ntext/plain=mousepad.desktop;\n");
         },
         Case::nothing,
         {}},
        {"no application for JSON nor for plain text",
         "allowlist.json",
         [](FakeDesktop &d) { d.app("system", "viewer.desktop", "viewer %f", "image/png;"); },
         Case::nothing,
         {}},
        {"a file that is not text never goes to the text editor",
         "photo.png",
         [](FakeDesktop &d) { d.app("system", "mousepad.desktop", "mousepad %U", "text/plain;"); },
         Case::nothing,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop d;
        c.setUp(d);
        const QString path = d.write(QStringLiteral("data/") + c.file, "[]\n");
        Done done;
        EXPECT_EQ(openerOn(d, done).open(QUrl::fromLocalFile(path)), c.outcome != Case::nothing);
        EXPECT_EQ(done.desktop, c.outcome == Case::desktop ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
        ASSERT_EQ(done.started.size(), c.outcome == Case::started ? 1 : 0);
        if (c.outcome == Case::started) {
            EXPECT_EQ(done.started[0].program, c.program);
            EXPECT_EQ(done.started[0].arguments, QStringList{path});
        }
    }
}

// A folder, or a link, goes to the desktop as it always did.
TEST(DesktopOpener, FoldersAndLinksGoToTheDesktop) {
    FakeDesktop d;
    Done done;
    DesktopOpener opener = openerOn(d, done);
    const QList<QUrl> urls{QUrl::fromLocalFile(d.dir.path()), QUrl(QStringLiteral("https://example.org/brief"))};
    for (const QUrl &url : urls) EXPECT_TRUE(opener.open(url));
    EXPECT_EQ(done.desktop, urls);
    EXPECT_TRUE(done.started.isEmpty());
}

// The command line an entry's Exec key gives for a file whose path has a space.
TEST(DesktopOpener, TheEntrysCommandLineTakesTheFile) {
    const QString file = QStringLiteral("/home/ann/my data/allowlist.json");
    struct Case {
        QByteArray entry;
        std::optional<LaunchCommand> command;
    } cases[] = {
        {"Exec=mousepad %U", LaunchCommand{"mousepad", {file}, {}}},
        {"Exec=editor --new-window", LaunchCommand{"editor", {"--new-window", file}, {}}},
        {"Name=My Editor\nExec=\"/opt/My Editor/ed\" --title=%c %f",
         LaunchCommand{"/opt/My Editor/ed", {"--title=My Editor", file}, {}}},
        {"Icon=ed-icon\nExec=ed %i %d %F", LaunchCommand{"ed", {"--icon", "ed-icon", file}, {}}},
        {"Exec=ed %i 100%% %u", LaunchCommand{"ed", {"100%", file}, {}}},
        {R"(Exec="say \\"hi\\" \\$HOME" %f)", LaunchCommand{"say \"hi\" $HOME", {file}, {}}},
        {"Exec=vim %F\nTerminal=true\nPath=/srv/notes",
         LaunchCommand{"x-terminal-emulator", {"-e", "vim", file}, "/srv/notes"}},
        {"Exec=\"ed %f", std::nullopt},
        {"Exec=", std::nullopt},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const QString entry = dir.filePath(QStringLiteral("ed.desktop"));
        QFile f(entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Desktop Entry]\nType=Application\n" + c.entry + "\n");
        f.close();
        const std::optional<LaunchCommand> got = launchCommand(entry, file);
        ASSERT_EQ(got.has_value(), c.command.has_value());
        if (!got) continue;
        EXPECT_EQ(got->program, c.command->program);
        EXPECT_EQ(got->arguments, c.command->arguments);
        EXPECT_EQ(got->workingDirectory, c.command->workingDirectory);
    }
}

// The plain-text editor really starts with the file: a fake editor writes down what it was given.
TEST(DesktopOpener, StartsThePlainTextEditorWithTheFile) {
    FakeDesktop d;
    const QString opened = d.dir.filePath(QStringLiteral("opened"));
    const QString editor = d.write(QStringLiteral("bin/editor"),
                                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + opened.toUtf8() + ".tmp\" && mv \"" +
                                       opened.toUtf8() + ".tmp\" \"" + opened.toUtf8() + "\"\n");
    ASSERT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    d.app("system", "editor.desktop", "\"" + editor.toUtf8() + "\" %f", "text/plain;");
    const QString path = d.write(QStringLiteral("data/allowlist.json"), "[]\n");

    DesktopOpener::Neighbours n;
    n.folders = d.folders();
    n.desktop = [](const QUrl &) { return false; };
    EXPECT_TRUE(DesktopOpener(n).open(QUrl::fromLocalFile(path)));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(opened); }, 10000)) << "the editor never ran";
    QFile f(opened);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), path.toUtf8() + "\n");
}

namespace {

struct FixedOpener : Opener {
    bool opens = false;
    QList<QUrl> asked;
    bool open(const QUrl &url) override {
        asked << url;
        return opens;
    }
};

QList<QMessageBox *> boxes() {
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
    return out;
}

}  // namespace

// "Edit allowed apps…" in a window: when nothing opens the file, that window says so,
// naming the file and its path; from the tray menu (no window of ours active) the message
// has a window of its own; a file that opens says nothing.
TEST(SayingOpener, SaysInTheWindowClickedInWhenNothingOpensTheFile) {
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/ann/.local/share/Wrenfield/allowlist.json"));
    FixedOpener desktop;
    SayingOpener opener(desktop);

    auto window = std::make_unique<QWidget>();
    auto *edit = new QPushButton(QStringLiteral("Edit allowed apps…"), window.get());
    QObject::connect(edit, &QPushButton::clicked, [&] { opener.open(url); });
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_EQ(desktop.asked, QList<QUrl>{url});
    const QList<QMessageBox *> said = boxes();
    ASSERT_EQ(said.size(), 1) << "nothing was said on screen";
    EXPECT_EQ(said[0]->parentWidget(), window.get());
    EXPECT_EQ(said[0]->windowModality(), Qt::NonModal);
    EXPECT_TRUE(said[0]->text().contains(QStringLiteral("allowlist.json")));
    EXPECT_TRUE(said[0]->informativeText().contains(url.toLocalFile()));
    delete said[0];
    window.reset();

    ASSERT_TRUE(waitFor([] { return QApplication::activeWindow() == nullptr; }));
    EXPECT_FALSE(opener.open(url));
    const QList<QMessageBox *> alone = boxes();
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0]->parentWidget(), nullptr);
    delete alone[0];

    desktop.opens = true;
    EXPECT_TRUE(opener.open(url));
    EXPECT_TRUE(boxes().isEmpty());
}
