// The window's frame: the shared labels, the tab bound both ways to the model,
// and the window made once and kept with its tab.

#include "app/desktop/desktop_windows.h"
#include "kit/hour_label.h"
#include "kit/pretty.h"
#include "settings/window/activities_tab.h"
#include "settings/window/activity_editor.h"
#include "settings/window/settings_snapshot.h"
#include "settings_fixture.h"

#include <QTabWidget>

#include <gtest/gtest.h>

// Checks what surrounds the settings tabs: the text helpers for hours and categories, the tab
// index shared by the view and the model, the life of the window under DesktopWindows, and the
// off-screen snapshot scenes. DesktopWindows gets a factory and not a finished window, so the
// tests can see when a window is made and that closing it merely hides it. A later showSettings
// call then brings back the same widget with its state.
TEST(SettingsLabelsTest, HourLabels) {
    // Hours outside the day are pulled to its ends: -1 reads as 0 and 25 as 24. Fractions become
    // minutes, so 0.1 is 6 minutes and 7.75 is 45 past seven.
    const QList<QPair<double, QString>> cases{
        {0, "Midnight"},   {-1, "Midnight"},   {24, "Midnight (end)"}, {25, "Midnight (end)"}, {0.5, "12:30 AM"},
        {0.1, "12:06 AM"}, {0.25, "12:15 AM"}, {8, "8:00 AM"},         {7.75, "7:45 AM"},      {11.5, "11:30 AM"},
        {12, "12:00 PM"},  {12.5, "12:30 PM"}, {13, "1:00 PM"},        {23.5, "11:30 PM"},
    };
    for (const auto &[hour, label] : cases) EXPECT_EQ(hourLabel(hour), label) << hour;
}

TEST(SettingsLabelsTest, CategoryTitles) {
    // Each hyphen becomes a space, so two give two spaces. Letters after a word's first are
    // lowered, which turns "TV" into "Tv".
    const QList<QPair<QString, QString>> cases{
        {"movement-light", "Movement Light"}, {"rest", "Rest"}, {"TV", "Tv"}, {"a--b", "A  B"}, {"", ""}};
    for (const auto &[key, title] : cases) EXPECT_EQ(pretty(key), title) << qPrintable(key);
}

TEST(SettingsFrameTest, TheTabFollowsTheModelAndTheModelTheTab) {
    SettingsFixture fx(smallCatalog());
    SettingsView view(fx.m(), fx.b(), *fx.app, fx.ports());
    QTabWidget *tabs = view.tabs();
    ASSERT_EQ(tabs->count(), 6);
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i) labels << tabs->tabText(i);
    // The order matters as much as the names, because the model stores the tab as a plain index: 4
    // is "Your AI".
    EXPECT_EQ(labels, QStringList({"Activities", "Balance", "Schedule", "Morning", "Your AI", "Household"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    fx.m().setTab(4);
    EXPECT_EQ(tabs->currentIndex(), 4);
    tabs->setCurrentIndex(3);
    EXPECT_EQ(fx.m().tab(), 3);
    EXPECT_EQ(view.minimumSize(), QSize(820, 600));
}

TEST(SettingsFrameTest, TheWindowIsMadeOnceAndKeepsItsTabWhenReopened) {
    SettingsFixture fx(smallCatalog());
    int made = 0;
    // A QPointer turns null if the widget is deleted, so it doesn't dangle should the window go
    // away.
    QPointer<SettingsView> view;
    DesktopWindows windows(fx.b(), fx.defaults, true, {}, [&]() -> QWidget * {
        ++made;
        view = new SettingsView(fx.m(), fx.b(), *fx.app, fx.ports());
        return view;
    });
    // Constructing DesktopWindows must not run the factory; the first showSettings does.
    EXPECT_EQ(windows.settingsWindow(), nullptr);
    windows.showSettings(false);
    QWidget *w = windows.settingsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Wrenfield Settings");
    EXPECT_EQ(w->size(), QSize(880, 640));
    // Not the first tab, so a window made anew, which opens at index 0, would fail the check
    // below.
    view->tabs()->setCurrentIndex(1);
    w->close();
    EXPECT_FALSE(w->isVisible());
    windows.showSettings(false);
    // The same pointer as before the close, so closing must hide the widget and not delete it.
    EXPECT_EQ(windows.settingsWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(view->tabs()->currentIndex(), 1);
    windows.closeSetupWindows();
    EXPECT_FALSE(w->isVisible());
}

TEST(SettingsFrameTest, ClosingTheSetupWindowsHidesAShownSettingsWindowAndMakesNone) {
    SettingsFixture fx(smallCatalog());
    DesktopWindows windows(fx.b(), fx.defaults, true, {},
                           [&] { return new SettingsView(fx.m(), fx.b(), *fx.app, fx.ports()); });
    // With no window made yet, closing has nothing to hide and must not call the factory to get
    // one.
    windows.closeSetupWindows();
    EXPECT_EQ(windows.settingsWindow(), nullptr);
    windows.showSettings(false);
    ASSERT_NE(windows.settingsWindow(), nullptr);
    EXPECT_TRUE(windows.settingsWindow()->isVisible());
    windows.closeSetupWindows();
    EXPECT_FALSE(windows.settingsWindow()->isVisible());
}

TEST(SettingsFrameTest, TheSnapshotScenesSelectTheFirstActivityAndWriteNothing) {
    for (const char *scene : {"settings-activities", "settings-balance", "settings-morning", "settings", "settings-ai",
                              "settings-schedule", "settings-household"})
        EXPECT_TRUE(SettingsSnapshot::built(scene)) << scene;
    EXPECT_FALSE(SettingsSnapshot::built("welcome"));
    SettingsFixture fx(smallCatalog());
    const QByteArray before = fx.fileBytes();
    std::unique_ptr<QWidget> view = SettingsSnapshot::make("settings-activities", fx.b(), *fx.app);
    ASSERT_TRUE(view);
    auto *tab = view->findChild<ActivitiesTab *>();
    ASSERT_NE(tab, nullptr);
    // No test code selects an activity here; making the scene picks the first one.
    EXPECT_EQ(tab->editor()->id(), std::optional<QString>("nap"));
    view->resize(SettingsSnapshot::size);
    view->show();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    // Painting into an image takes the view through layout and drawing, so the comparison below
    // covers writes caused by those as well.
    view->render(&image);
    EXPECT_EQ(fx.fileBytes(), before);
    EXPECT_NE(SettingsSnapshot::make("settings-ai", fx.b(), *fx.app), nullptr);
}
