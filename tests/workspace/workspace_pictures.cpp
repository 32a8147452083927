// The workspace's windows drawn to PNG files on a fixed day, and two such sets compared
// pixel by pixel: a change to how the windows are laid out or painted can be checked to
// keep every picture as it was.
//
//   workspace_pictures draw DIR        draws every scene into DIR
//   workspace_pictures compare A B     prints, per picture, how many pixels differ and where
//   workspace_pictures zoom IN X Y W H OUT   a part of a picture, eight times as large
//
// Each scene is a real window on the offscreen platform; its picture is what the window's
// backing store holds after it was shown and after the changes the scene makes.
#include "brief_reader/briefing_view.h"
#include "platform/opener/recording_opener.h"
#include "settings/settings_model.h"
#include "platform/places/place_search.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/fake_clipboard.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/house_view.h"
#include "workspace/welcome_view.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

namespace {
// Renders windows to images, and compares or enlarges such images, one job per run. Drawing builds
// the list of scenes, runs each scene's closure, which sets up its own fixture and window, waits
// for painting to settle and saves the grabbed image under the scene's name. Comparing pairs the
// files of two folders by that name, so renaming a scene breaks the match with older sets. The
// exit status carries the result: 0 for success, 1 for a failed or differing picture, 2 for a
// wrong command line.
const char *kBrief =
    "# A clear, bright day for steady work\n\n"
    "Mild and dry with a light breeze; the best light is late morning, and clouds build towards evening.\n\n"
    "## Weather & Daylight\n- Sunrise at **7:12**, sunset at **16:48**\n"
    "- Around 9 degrees at midday, dry until **18:00**\n\n"
    "## Today's Rhythm\n- Deep work until **11:30**, then a walk while the sun is out\n"
    "- Calls bunched after **14:00**\n\n"
    "## Daily Pick\n- **Begin anywhere**: the first small step counts.\n";

// Builds the same catalogue on each call, so pictures differ only by what their scene changes. It
// holds six categories with one activity each, and the kitchen as a seventh activity under "home".
Catalog sampleCatalog() {
    Catalog c;
    const char *cats[] = {"outdoors", "movement", "rest", "social", "home", "creative"};
    int i = 0;
    for (const char *cat : cats) {
        // The first number runs 1, 2, 3, 1, 2, 3 over the six categories, so neighbours differ.
        c.categories.insert(QString::fromLatin1(cat), {qint64(1 + i % 3), 5});
        Activity a = activity(QStringLiteral("act-%1").arg(i), QString::fromLatin1(cat));
        a.emoji = QStringLiteral("\U0001F305");
        a.name = QStringLiteral("Sunrise walk %1").arg(i);
        c.activities << a;
        ++i;
    }
    Activity room = activity(QStringLiteral("clean-kitchen"), QStringLiteral("home"), 3, QStringList{"clean"});
    room.name = QStringLiteral("Kitchen");
    c.activities << room;
    // The second item is long so that it wraps; the struck-through scene ticks it to get a line
    // through two rows of text.
    c.checklist = QStringList{QStringLiteral("Glass of water"), QStringLiteral("Open the curtains and let the light in "
                                                                             "before looking at any screen at all"),
                              QStringLiteral("Plan the day")};
    return c;
}

// Waits until the window is on the screen and nothing is left to paint, then takes
// what its backing store holds.
QImage grabShown(QWidget &w) {
    // The result is not checked: after a timeout the grab still goes ahead with whatever the
    // window holds.
    QTest::qWaitForWindowExposed(&w);
    // Handling one event can post another, as a layout change posts a repaint, so a single round
    // could leave the window half updated.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Grabbing through the screen reads what was already painted, where QWidget::grab() would
    // render the widget afresh and hide a missed repaint. Without a screen the image is null,
    // which draw() counts as a failure.
    QScreen *screen = w.screen();
    return screen ? screen->grabWindow(w.winId()).toImage() : QImage();
}

// The name becomes the PNG's file name and the key that compare() matches on. The closure runs
// only when the scene is drawn, after scenes() has returned.
struct Scene {
    QString name;
    std::function<QImage()> draw;
};

// A workspace window at `size` in `stage`, after `then` ran on it once shown.
QImage workspace(QSize size, const std::function<void(ScreenFixture &)> &stage,
                 const std::function<void(ScreenFixture &, Dashboard &)> &then = {}) {
    // The fixture and the opener are declared before the window, so the window and the dashboard
    // in it are destroyed while both still exist.
    ScreenFixture fx(sampleCatalog());
    RecordingOpener opener;
    fx.b().setBriefing(QString::fromUtf8(kBrief));
    fx.b().addTodo(QStringLiteral("Ship the release notes"), true);
    fx.b().addTodo(QStringLiteral("Review the two open pull requests before lunch and answer the questions"), false);
    fx.b().addTodo(QStringLiteral("Book the dentist"), false);
    fx.b().toggleTodo(fx.b().sortedTodos().last().id);
    fx.b().setChecks({0});
    // The stage runs after the common state is set, so a scene can replace part of it, such as the
    // brief or the ticked items, and before the dashboard exists, so the first paint already shows
    // it.
    stage(fx);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout makes the window its parent, and the window deletes it.
    auto *dash = new Dashboard(fx.b(), *fx.app, fx.clock, &opener);
    layout->addWidget(dash);
    window.resize(size);
    window.show();
    // This grab is made even when a change follows: the window must be fully painted first, so
    // that the second picture shows how it repaints and not a first paint.
    QImage first = grabShown(window);
    if (!then) return first;
    then(fx, *dash);
    return grabShown(window);
}

QList<Scene> scenes() {
    QList<Scene> out;
    const QSize sizes[] = {{980, 680}, {1180, 800}, {1280, 800}, {1366, 768}, {2560, 1440}};
    const auto working = [](ScreenFixture &fx) {
        fx.b().setWorkMode(QStringLiteral("classic"));
        fx.b().setStage(Stage::working);
        // Counted from the fixture's clock and not the machine's, so the remaining 222 seconds,
        // 3:42, are the same on each run.
        fx.b().setEndAt(fx.clock.now().addSecs(222));
    };
    const auto onBreak = [](ScreenFixture &fx) {
        fx.b().setStage(Stage::onBreak);
        fx.b().setAct(fx.b().catalog().activities.first());
        fx.b().setEndAt(fx.clock.now().addSecs(600));
    };
    const auto cooking = [](ScreenFixture &fx) {
        fx.b().setLockOff(true);
        fx.b().setAgentState(AgentRunwayState(AgentStatus::cooking, {QStringLiteral("agy")}, 25,
                                              QStringLiteral("Antigravity running"), fx.clock.now()));
    };
    for (const QSize s : sizes) {
        const QString at = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        // Captured by value, since the size, the name and the stage closure are gone by the time
        // the scene is drawn. Five sizes with two stages give ten pictures.
        out << Scene{"workspace-working-" + at, [=] { return workspace(s, working); }};
        out << Scene{"workspace-ready-" + at, [=] { return workspace(s, cooking); }};
    }
    // Struck through over two lines: a ticked checklist item and a done to-do.
    out << Scene{"workspace-struck", [=] {
                     return workspace({1280, 800}, [=](ScreenFixture &fx) {
                         working(fx);
                         // Replaces the single tick that workspace() sets, adding the long second
                         // item.
                         fx.b().setChecks({0, 1});
                         fx.b().toggleTodo(fx.b().sortedTodos()[1].id);
                     });
                 }};
    out << Scene{"workspace-break", [=] { return workspace({1180, 800}, onBreak); }};
    out << Scene{"workspace-no-brief", [=] {
                     return workspace({1180, 800}, [](ScreenFixture &fx) { fx.b().setBriefing(std::nullopt); });
                 }};
    // The brief card after its text, a banner and the window's size changed.
    out << Scene{"workspace-brief-changed", [=] {
                     return workspace({1280, 800}, working, [](ScreenFixture &fx, Dashboard &) {
                         fx.b().setBriefing(QStringLiteral("# Short\n\nOne line."));
                         // Handling events here lets the new text be laid out before the banner
                         // arrives, so two updates follow each other and do not merge into one.
                         QCoreApplication::processEvents();
                         fx.b().setBriefMsg(QStringLiteral("The brief script ended with an error."));
                     });
                 }};
    out << Scene{"workspace-resized", [=] {
                     return workspace({1366, 768}, working, [](ScreenFixture &, Dashboard &d) {
                         // The window passes through a first size and is laid out there; the
                         // picture has the last one, 1280x720.
                         d.window()->resize(1180, 800);
                         QCoreApplication::processEvents();
                         d.window()->resize(1280, 720);
                     });
                 }};
    // The keyboard's focus ring on a button of each kind.
    for (const int tabs : {5, 8, 12}) {
        out << Scene{QStringLiteral("workspace-keyboard-%1").arg(tabs), [=] {
                         return workspace({1280, 800}, working, [tabs](ScreenFixture &, Dashboard &d) {
                             // Key presses go to the application's focus widget, which is null
                             // while no window is active, so activation is awaited first.
                             d.window()->activateWindow();
                             QTest::qWaitForWindowActive(d.window());
                             // The focus widget is looked up again before each press, because the
                             // press before has moved the focus.
                             for (int i = 0; i < tabs; ++i)
                                 if (QWidget *f = QApplication::focusWidget()) QTest::keyClick(f, Qt::Key_Tab);
                         });
                     }};
    }
    out << Scene{"rooms", [] {
                     ScreenFixture fx(sampleCatalog());
                     // No size is set, so the picture also records the size the view takes by
                     // itself.
                     HouseView view(fx.b());
                     view.show();
                     return grabShown(view);
                 }};
    out << Scene{"first-run", [] {
                     struct NoPlaces final : PlaceSearch {
                         void search(const QString &, std::function<void(PlaceAnswer)> done) override { done({}); }
                     } places;
                     ScreenFixture fx;
                     FakeClipboard clipboard;
                     fx.defaults.setBool("setupDone", false);
                     SettingsModel model(fx.b(), SettingsModelServices{clipboard, places, {}, {}, {}}, [] {});
                     WelcomeView view(model, fx.b(), *fx.app, clipboard);
                     view.resize(WelcomeView::windowSize);
                     view.show();
                     return grabShown(view);
                 }};
    return out;
}

// A failed scene is reported and the rest are still drawn. Pictures of the same name are
// overwritten; other files in the folder stay, including those of scenes that were since renamed.
int draw(const QString &dir) {
    QDir().mkpath(dir);
    int failed = 0;
    for (const Scene &s : scenes()) {
        const QImage img = s.draw();
        const QString path = QDir(dir).filePath(s.name + ".png");
        if (img.isNull() || !img.save(path)) {
            std::fprintf(stderr, "wrenfield: could not draw %s\n", qPrintable(s.name));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

// The names come from the first folder, so that one should be the reference set. A picture missing
// from the second loads as a null image and counts as differing.
int compare(const QString &a, const QString &b) {
    int differing = 0;
    for (const QString &name : QDir(a).entryList({"*.png"}, QDir::Files, QDir::Name)) {
        // Both images are brought to 32 bits a pixel, because the loops below read each scan line
        // as QRgb values and a loaded PNG may have another format.
        const QImage x = QImage(QDir(a).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage y = QImage(QDir(b).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        // Equal sizes are also what keeps the loops, which run over the first image's rows and
        // columns, inside the second.
        if (y.isNull() || x.size() != y.size()) {
            std::printf("%-36s missing or of another size\n", qPrintable(name));
            ++differing;
            continue;
        }
        qint64 n = 0;
        QRect box;
        for (int row = 0; row < x.height(); ++row) {
            const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col)
                if (p[col] != q[col]) {
                    ++n;
                    // Grows to the smallest rectangle around the differing pixels: (3,5) and
                    // (10,7) give 3,5 8x3.
                    box |= QRect(col, row, 1, 1);
                }
        }
        if (n) ++differing;
        // The buffers behind qPrintable() last only until the end of this statement, so the calls
        // have to stay inside it.
        std::printf("%-36s %s\n", qPrintable(name),
                    n ? qPrintable(QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
                                       .arg(n)
                                       .arg(box.x())
                                       .arg(box.y())
                                       .arg(box.width())
                                       .arg(box.height()))
                      : "equal");
    }
    return differing ? 1 : 0;
}
}  // namespace

int main(int argc, char **argv) {
    // Both are set before the application object exists: Qt picks its platform plugin while
    // constructing it, and the zone keeps drawn times independent of the machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The list starts with the program's name, so each size is one more than the words typed after
    // it.
    if (args.size() == 3 && args[1] == QLatin1String("draw")) return draw(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("compare")) return compare(args[2], args[3]);
    if (args.size() == 8 && args[1] == QLatin1String("zoom")) {
        // Fast scaling repeats pixels without blending, so a 20x10 part becomes 160x80 with hard
        // edges. An unreadable input stays a null image, whose save fails and gives 1.
        const QImage part = QImage(args[2]).copy(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
        return part.scaled(part.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(args[7]) ? 0 : 1;
    }
    std::fprintf(stderr, "wrenfield: usage: workspace_pictures draw DIR | compare DIR_A DIR_B | zoom IN X Y W H OUT\n");
    return 2;
}
