// The workspace, rooms and first-run windows: made once and kept, the workspace's
// frame kept from one run to the next (not in a sandbox), opening the workspace
// during a preview of tomorrow's morning, and the first-run window's life.

#include "app/desktop/desktop_windows.h"
#include "app/desktop/window_fit.h"

#include "platform/places/place_search.h"
#include "kit/big_button.h"
#include "settings/settings_model.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/day_rig.h"
#include "tests/support/fake_clipboard.h"
#include "workspace/welcome_view.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
// A workspace content that keeps what is typed in it, and a count of how often it was made.
struct Draft {
    int made = 0;
    QPointer<QLineEdit> field;
    std::function<QWidget *()> maker() {
        return [this] {
            ++made;
            field = new QLineEdit;
            return field.data();
        };
    }
};

// The default size, its frame centred: before the window manager has framed a
// window of ours the frame is taken as a title bar of the guessed height; this
// screen gives no frames, so the window starts where its frame would.
QRect centredDefault() {
    QRect frame(QPoint(0, 0), DesktopWindows::dashSize + QSize(0, WindowFit::kTitleBarGuess));
    frame.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    return QRect(frame.topLeft(), DesktopWindows::dashSize);
}
}  // namespace

TEST(DesktopWindowsTest, WindowsAreMadeOnFirstUseAndKeptWhenClosed) {
    ScreenFixture fx;
    Draft draft;
    DesktopWindows windows(fx.b(), fx.defaults, false, draft.maker());
    EXPECT_EQ(windows.dashWindow(), nullptr);
    EXPECT_EQ(windows.houseWindow(), nullptr);

    windows.showDash();
    QWidget *dash = windows.dashWindow();
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(dash->isVisible());
    EXPECT_EQ(dash->windowTitle(), QStringLiteral("Wrenfield"));
    EXPECT_EQ(dash->size(), QSize(1180, 800));
    EXPECT_EQ(dash->minimumSize(), QSize(980, 680));
    draft.field->setText(QStringLiteral("Call the plumber"));

    dash->close();
    EXPECT_FALSE(dash->isVisible());
    windows.showDash();
    EXPECT_EQ(windows.dashWindow(), dash);
    EXPECT_TRUE(dash->isVisible());
    EXPECT_EQ(draft.made, 1);
    ASSERT_TRUE(draft.field);
    EXPECT_EQ(draft.field->text(), QStringLiteral("Call the plumber"));

    windows.showHouse();
    QWidget *house = windows.houseWindow();
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->windowTitle(), QStringLiteral("Household Rooms"));
    EXPECT_EQ(house->size(), QSize(440, 380));
    EXPECT_EQ(house->minimumSize(), house->maximumSize());
    EXPECT_FALSE(house->windowFlags() & Qt::WindowMaximizeButtonHint);
    house->close();
    windows.showHouse();
    EXPECT_EQ(windows.houseWindow(), house);
    EXPECT_TRUE(house->isVisible());
}

TEST(DesktopWindowsTest, TheWorkspaceFrameIsKeptBetweenRunsButNotInASandbox) {
    ScreenFixture fx;
    const QRect moved(120, 90, 1040, 720);
    {
        DesktopWindows run(fx.b(), fx.defaults, false, {});
        run.showDash();
        EXPECT_EQ(run.dashWindow()->geometry(), centredDefault());
        run.dashWindow()->setGeometry(moved);
        run.dashWindow()->close();
    }
    const auto stored = fx.defaults.data(DesktopWindows::frameKey);
    ASSERT_TRUE(stored.found());
    {
        DesktopWindows next(fx.b(), fx.defaults, false, {});
        next.showDash();
        EXPECT_EQ(next.dashWindow()->geometry(), moved);
    }
    // A sandbox run opens centred at the default size and stores nothing.
    {
        DesktopWindows sandboxed(fx.b(), fx.defaults, true, {});
        sandboxed.showDash();
        EXPECT_EQ(sandboxed.dashWindow()->geometry(), centredDefault());
        sandboxed.dashWindow()->setGeometry(QRect(300, 200, 1000, 700));
        sandboxed.dashWindow()->close();
    }
    EXPECT_EQ(fx.defaults.data(DesktopWindows::frameKey).value, stored.value);
}

TEST(DesktopWindowsTest, AnUnreadableStoredFrameGivesTheCentredDefault) {
    const std::vector<DefaultsValue> stored = {DefaultsValue(QByteArray("not a frame")), DefaultsValue(QByteArray()),
                                               DefaultsValue(QStringLiteral("120,90,1040,720"))};
    for (const DefaultsValue &v : stored) {
        ScreenFixture fx;
        fx.defaults.setValue(DesktopWindows::frameKey, v);
        DesktopWindows windows(fx.b(), fx.defaults, false, {});
        windows.showDash();
        EXPECT_EQ(windows.dashWindow()->geometry(), centredDefault());
    }
}

TEST(DesktopWindowsTest, OpeningTheWorkspaceDuringAPreviewLeavesItsTicks) {
    DayRig rig;
    MemoryDefaults frames;
    std::unique_ptr<DesktopWindows> windows;
    rig.neighbours.windows = [&](AppActions &) {
        windows = std::make_unique<DesktopWindows>(*rig.brain, frames, true, std::function<QWidget *()>());
        return borrowed<AppWindows>(*windows);
    };
    rig.classic();
    rig.morningDone();
    rig.start();
    ASSERT_EQ(rig.b().stage(), Stage::workReady);
    rig.b().setChecks({0, 1});  // today's stored ticks
    rig.b().setPeek(MorningPeek::preview);
    rig.b().setChecks({});  // the preview starts afresh, not stored
    rig.app->showDash();
    EXPECT_EQ(rig.b().checks(), QSet<int>());
    EXPECT_EQ(rig.b().savedChecks(), QSet<int>({0, 1}));
    ASSERT_NE(windows->dashWindow(), nullptr);
    EXPECT_TRUE(windows->dashWindow()->isVisible());

    // Without a peek the workspace shows today's stored ticks.
    rig.b().setPeek(std::nullopt);
    rig.app->showDash();
    EXPECT_EQ(rig.b().checks(), QSet<int>({0, 1}));
    rig.app.reset();
}

TEST(DesktopWindowsTest, TheFirstRunWindowOpensBeforeSetupKeepsItsStateAndEndsWithTheSetup) {
    DayRig rig;
    MemoryDefaults frames;
    FakeClipboard clipboard;
    struct NoSearch final : PlaceSearch {
        void search(const QString &, std::function<void(PlaceAnswer)> done) override { done({}); }
    } places;
    std::unique_ptr<SettingsModel> model;
    std::unique_ptr<DesktopWindows> windows;
    QPointer<WelcomeView> view;
    rig.neighbours.windows = [&](AppActions &) {
        windows = std::make_unique<DesktopWindows>(*rig.brain, frames, true, std::function<QWidget *()>());
        windows->setWelcomeContent([&] {
            model = std::make_unique<SettingsModel>(*rig.brain, SettingsModelServices{clipboard, places, {}, {}, {}},
                                                    [] {});
            view = new WelcomeView(*model, *rig.brain, *rig.app, clipboard);
            return view.data();
        });
        return borrowed<AppWindows>(*windows);
    };
    rig.defaults.setBool("setupDone", false);
    windows.reset();
    rig.make();
    windows->closeSetupWindows();
    EXPECT_EQ(windows->welcomeWindow(), nullptr) << "closing a window never made makes none";

    LaunchOptions o;
    o.sandbox = true;
    rig.app->launch(o);
    QWidget *welcome = windows->welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Welcome"));
    EXPECT_EQ(welcome->size(), QSize(440, 420));
    EXPECT_EQ(welcome->minimumSize(), welcome->maximumSize()) << "fixed";
    EXPECT_EQ(welcome->palette().color(QPalette::Window), WelcomeView::windowColor());
    EXPECT_EQ(windows->dashWindow(), nullptr);

    // Closing hides the window without ending the setup; its state stays.
    ASSERT_TRUE(view);
    view->mainButton()->click();
    welcome->close();
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_FALSE(rig.b().setupDone());
    rig.app->reopen();
    EXPECT_EQ(windows->welcomeWindow(), welcome);
    EXPECT_TRUE(welcome->isVisible());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->copied());

    // "Open Wrenfield" after an import: the window closes, the workspace opens.
    rig.defaults.setString("setupImported", "2 activities");
    model->setImportMsg(QStringLiteral("✅ Your AI saved your setup: 2 activities."));
    view->mainButton()->click();
    EXPECT_TRUE(rig.b().setupDone());
    EXPECT_FALSE(welcome->isVisible());
    ASSERT_NE(windows->dashWindow(), nullptr);
    EXPECT_TRUE(windows->dashWindow()->isVisible());
    rig.app.reset();
}
