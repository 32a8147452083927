// The snapshot mode: its size argument, its scenes and its failures.
#include "platform/stores/memory_defaults.h"
#include "app/desktop/snapshot/snapshot.h"
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The size text goes through parseSize here, so an absent or malformed one reaches the snapshot as
// the default size, not as an error.
Snapshot::Request request(const QString &scene, const QString &out, std::optional<QString> size = std::nullopt) {
    return {scene, out, Snapshot::parseSize(size)};
}

// How many different colours a picture holds (every fourth pixel of every fourth row).
int colours(const QImage &img) {
    // The set keeps one entry per distinct colour. At 1280x800 the steps of four read 320 by 200
    // pixels, 64,000 in all. A null image has no rows, so it counts 0 and fails the callers'
    // minimum of 32 as well.
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) seen.insert(img.pixel(x, y));
    return int(seen.size());
}
}  // namespace

TEST(Snapshot, SizeArgument) {
    const QSize def = Snapshot::defaultSize;
    // The separator is a lower-case x only, so "1200X800" falls back to the default. Stray
    // separators at the ends are tolerated, as in "x1200x800x", but a third number is not, and a
    // zero side is refused too.
    struct Case {
        std::optional<QString> arg;
        QSize size;
    } cases[] = {
        {std::nullopt, def}, {"1200x800", {1200, 800}},   {"1200X800", def},
        {"1200x800x2", def}, {"x1200x800x", {1200, 800}}, {"wide", def},
        {"0x800", def},
    };
    for (const Case &c : cases) EXPECT_EQ(Snapshot::parseSize(c.arg), c.size) << c.arg.value_or("(none)").toStdString();
}

TEST(Snapshot, SceneTable) {
    // A name listed here is only known, not sure to run: "welcome" is built, yet its run fails
    // further down when no view is handed in.
    for (const char *s : {"spin",
                          "spin-small",
                          "spin-rare",
                          "spin-box",
                          "spin-fast",
                          "spin-mid",
                          "spin-slow",
                          "spin-anchor",
                          "spin-flash",
                          "spin-pop",
                          "pick",
                          "break",
                          "done",
                          "done-chore",
                          "warning",
                          "review",
                          "preview",
                          "evening",
                          "dayoff-reset",
                          "dayoff-capacity",
                          "morning",
                          "house",
                          "dashboard",
                          "dashboard-working",
                          "dashboard-x",
                          "welcome"})
        EXPECT_TRUE(Snapshot::built(s)) << s;
    // The settings tabs are drawn elsewhere; a name that matches no screen is no scene.
    for (const char *s : {"settings-ai", "settings", "x", "evenign", "Morning", "", "-spin"})
        EXPECT_FALSE(Snapshot::built(s)) << s;
}

TEST(Snapshot, WritesTheSceneAtTheAskedSize) {
    QTemporaryDir app, out;
    // Every scene in the loop shares this app folder and these defaults, so a run starts from
    // whatever the earlier ones stored there.
    MemoryDefaults d;
    for (const auto &[scene, size, expected] :
         {std::tuple{QString("break"), std::optional<QString>("1280x800"), QSize(1280, 800)},
          std::tuple{QString("spin-flash"), std::optional<QString>(), Snapshot::defaultSize},
          std::tuple{QString("done-chore"), std::optional<QString>("1200X800"), Snapshot::defaultSize},
          // The rooms window keeps its own size.
          std::tuple{QString("house"), std::optional<QString>("1200x800"), QSize(440, 380)}}) {
        // One file per scene, so a run that wrote nothing cannot pass on the picture of the scene
        // before it.
        const QString path = out.filePath(scene + ".png");
        EXPECT_EQ(Snapshot::run(request(scene, path, size), app.path(), d, 60), 0) << scene.toStdString();
        // Loading a file that is not there gives a null image, whose size is 0 by 0, so the size
        // check also covers a picture that was never written.
        const QImage img(path);
        EXPECT_EQ(img.size(), expected) << scene.toStdString();
        // A drawn scene, not a blank or a flat fill: text and glows give many shades.
        EXPECT_GE(colours(img), 32) << scene.toStdString();
    }
}

TEST(Snapshot, WorkspaceScenesAreDrawnAtTheWorkspaceSizeWhateverTheSizeArgument) {
    QTemporaryDir app, out;
    MemoryDefaults d;
    // The loop variable is spelled QString because the list holds plain character pointers, which
    // could not be joined to ".png" below.
    for (const QString scene :
         {"dashboard", "dashboard-ready", "dashboard-working", "dashboard-break", "dashboard-x"}) {
        const QString path = out.filePath(scene + ".png");
        // 640x480 is well formed and parses to itself, so a picture of 1180x800 shows that the
        // scene overrides a valid size, not that a bad one fell back.
        EXPECT_EQ(Snapshot::run(request(scene, path, QStringLiteral("640x480")), app.path(), d, 60), 0)
            << scene.toStdString();
        const QImage img(path);
        EXPECT_EQ(img.size(), QSize(1180, 800)) << scene.toStdString();
        EXPECT_GE(colours(img), 32) << scene.toStdString();
    }
}

TEST(Snapshot, FailuresAreReportedWithANonZeroStatus) {
    QTemporaryDir app, out;
    MemoryDefaults d;
    const QString path = out.filePath("x.png");
    EXPECT_NE(Snapshot::run(request("welcome", path), app.path(), d, 60), 0);  // its view not handed in
    EXPECT_FALSE(QFile::exists(path));
    // The break scene draws without trouble in the test above, so the failure here comes from
    // saving: missing/dir does not exist under the output folder.
    EXPECT_NE(Snapshot::run(request("break", out.filePath("missing/dir/x.png")), app.path(), d, 60), 0);
    EXPECT_NE(Snapshot::run(request("evenign", path), app.path(), d, 60), 0);  // no such scene
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Snapshot, TheDayScenesStageTheirStageAndPeek) {
    struct Case {
        QString scene;
        Stage stage;
        std::optional<MorningPeek> peek;
    } cases[] = {
        {"review", Stage::workReady, MorningPeek::review}, {"preview", Stage::workReady, MorningPeek::preview},
        {"dayoff-reset", Stage::dayOff, std::nullopt},     {"dayoff-capacity", Stage::dayOff, std::nullopt},
        {"evening", Stage::evening, std::nullopt},         {"morning", Stage::morning, std::nullopt},
    };
    for (const Case &c : cases) {
        // A fresh model for each case, so the stage, peek and ticks staged by one scene cannot
        // satisfy the checks of the next.
        ScreenFixture f;
        // Ticks stored before the render give the preview scene something to hide: checks() must
        // come back empty while savedChecks() still holds 0 and 1.
        f.b().setChecks({0, 1});
        QString error;
        // Unlike run, which is given a folder and defaults, render stages the scene on the model
        // passed in, so its state can be read afterwards.
        const QImage img = Snapshot::render({c.scene, QString(), QSize(1280, 800)}, f.b(), *f.app, &error);
        EXPECT_EQ(img.size(), QSize(1280, 800)) << c.scene.toStdString() << error.toStdString();
        EXPECT_GE(colours(img), 32) << c.scene.toStdString();
        EXPECT_EQ(f.b().stage(), c.stage) << c.scene.toStdString();
        EXPECT_EQ(f.b().peek(), c.peek) << c.scene.toStdString();
        if (c.scene.startsWith("dayoff"))
            EXPECT_EQ(f.b().dayOffReason(),
                      c.scene == "dayoff-reset" ? DayLock::reset() : DayLock::capacity(f.b().cap()));
        // A preview starts with nothing ticked; the stored ticks stay.
        if (c.scene == "preview") {
            EXPECT_TRUE(f.b().checks().isEmpty());
            EXPECT_EQ(f.b().savedChecks(), (QSet<int>{0, 1}));
        }
    }
}

// The wheel scenes land on what they are named for, whatever the catalog holds: the
// starter catalog has no rare activity of its own.
TEST(Snapshot, TheWheelScenesLandOnTheirTier) {
    for (const auto &[scene, tier] : {std::pair{QString("spin-rare"), SpinView::Tier::rare},
                                      std::pair{QString("spin-anchor"), SpinView::Tier::anchor}}) {
        ScreenFixture f;
        QString error;
        ASSERT_FALSE(Snapshot::render({scene, QString(), QSize(1280, 800)}, f.b(), *f.app, &error).isNull())
            << error.toStdString();
        // An assertion, not an expectation, because the tier check below dereferences the
        // activity.
        ASSERT_TRUE(f.b().act().has_value()) << scene.toStdString();
        // This wheel is made after the render on the same model, so it grades the activity the
        // scene left chosen there.
        const SpinView wheel(f.b(), *f.app, f.clock, [] {});
        EXPECT_EQ(wheel.tier(*f.b().act()), tier) << scene.toStdString();
    }
}
