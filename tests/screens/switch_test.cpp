// The overlay's screen switch: the screen and glow for every stage and peek, and what
// makes a shown screen repaint.
#include "screens/check_in.h"
#include "screens/overlay_view.h"
#include "screens/pick_grid.h"
#include "screens/day_off_screen.h"
#include "screens/evening_screen.h"
#include "screens/morning_screen.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using Screen = OverlayView::Screen;

namespace {
// The overlay's root view on a fresh day model.
struct Switch {
    // Declared before the view, which is built from references into it: members are constructed in
    // order and destroyed in reverse, so the model, app and clock outlive the view.
    ScreenFixture f;
    OverlayView view{f.b(), *f.app, f.clock, f.opener, false};
    Switch() { view.resize(1280, 800); }
};
}  // namespace

TEST(ScreenSwitch, ShowsTheScreenOfEachStage) {
    Switch s;
    ScreenFixture &f = s.f;
    OverlayView &view = s.view;
    struct Case {
        Stage stage;
        Screen screen;
    } cases[] = {
        {Stage::choosing, Screen::choosing},     {Stage::onBreak, Screen::onBreakDial},
        {Stage::breakDone, Screen::doneCheckIn}, {Stage::morning, Screen::morning},
        {Stage::dayOff, Screen::dayOff},         {Stage::evening, Screen::evening},
        {Stage::workReady, Screen::none},        {Stage::working, Screen::none},
        {Stage::workPaused, Screen::none},
    };
    // One view goes through all the stages in turn, so each case also tests the change from the
    // one before: evening to workReady, for instance, has to take a screen away.
    for (const Case &c : cases) {
        f.b().setStage(c.stage);
        EXPECT_EQ(view.screen(), c.screen) << rawValue(c.stage).toStdString();
        // A stage without a screen must leave no current widget at all, not an empty or hidden
        // one.
        EXPECT_EQ(view.current() != nullptr, c.screen != Screen::none);
        if (view.current()) {
            EXPECT_EQ(view.current()->geometry(), view.rect());
        }
    }
}

TEST(ScreenSwitch, PickingReplacesTheWheelAndAPeekWinsOverEveryStage) {
    ScreenFixture f;
    f.b().setStage(Stage::choosing);
    OverlayView view(f.b(), *f.app, f.clock, f.opener, false);
    // Kept to compare by address after the pick grid closes.
    QWidget *wheel = view.current();
    view.setPicking(true);
    EXPECT_EQ(view.screen(), Screen::pickGrid);
    view.setPicking(false);
    EXPECT_EQ(view.current(), wheel);  // the wheel is kept, not built again

    // Picking is off again here, so the peek competes with the stage alone. Clearing it must bring
    // back the dial and mint of the break, as the stage itself never changed.
    f.b().setStage(Stage::onBreak);
    f.b().setPeek(MorningPeek::review);
    EXPECT_EQ(view.screen(), Screen::morning);
    EXPECT_EQ(view.ambientTint(), WFTheme::amber);
    f.b().setPeek(std::nullopt);
    EXPECT_EQ(view.screen(), Screen::onBreakDial);
    EXPECT_EQ(view.ambientTint(), WFTheme::mint);
}

TEST(ScreenSwitch, GlowColourFollowsTheMoment) {
    Switch s;
    ScreenFixture &f = s.f;
    OverlayView &view = s.view;
    f.b().setStage(Stage::morning);
    EXPECT_EQ(view.ambientTint(), WFTheme::amber);
    f.b().setStage(Stage::evening);
    EXPECT_EQ(view.ambientTint(), WFTheme::violet);
    f.b().setStage(Stage::dayOff);
    // Within the day off the reason decides the glow: mint after a reset, violet for capacity or
    // evening. The stage stays the same, so the tint has to be worked out from both.
    f.b().setDayOffReason(DayLock::reset());
    EXPECT_EQ(view.ambientTint(), WFTheme::mint);
    f.b().setDayOffReason(DayLock::capacity(14));
    EXPECT_EQ(view.ambientTint(), WFTheme::violet);
    f.b().setDayOffReason(DayLock::evening());
    EXPECT_EQ(view.ambientTint(), WFTheme::violet);
    // The reason still says evening, yet the tint turns mint: a leftover reason counts only while
    // the stage is dayOff.
    f.b().setStage(Stage::working);
    EXPECT_EQ(view.ambientTint(), WFTheme::mint);
    // Painted: the canvas in a corner beyond the glow's reach, the glow at the top's middle.
    f.b().setStage(Stage::dayOff);
    // The glow is violet here, from the evening reason set above. Pixels are numbered from 0, so
    // (2559, 1439) is the last one of the bottom right corner.
    view.resize(2560, 1440);
    const QImage img = view.grab().toImage();
    EXPECT_EQ(img.pixel(2559, 1439), WFTheme::canvas.rgb());
    EXPECT_NE(img.pixel(1280, 2), WFTheme::canvas.rgb());
}

TEST(ScreenSwitch, EveryDayScreenOffersItsWayOut) {
    Switch s;
    ScreenFixture &f = s.f;
    OverlayView &view = s.view;
    struct Case {
        Stage stage;
        std::optional<MorningPeek> peek;
        QString region, action;
    } cases[] = {
        {Stage::morning, std::nullopt, "startWorkday", "morningPassed"},
        {Stage::dayOff, std::nullopt, "closeDay", "closeDay"},
        {Stage::evening, std::nullopt, "sendToPhoneAndCloseUp", "sendToPhoneAndCloseUp"},
        {Stage::working, MorningPeek::preview, "closePeek", "closePeek"},
    };
    // Set once ahead of the loop, so these checks hold for every case.
    f.b().setChecks({0, 1, 2, 3, 4, 5, 6});
    for (const Case &c : cases) {
        f.b().setStage(c.stage);
        // Assigned in each round, nullopt included, so no case inherits a peek from the one
        // before.
        f.b().setPeek(c.peek);
        QWidget *screen = view.current();
        ASSERT_NE(screen, nullptr);
        // Renders the screen without showing it, so it has been painted once before its buttons
        // are looked up.
        screen->grab();
        // Each screen type has its own buttons(), so the casts try them in turn. At most one
        // matches; a screen of another type leaves this null and the assertion below stops the
        // test.
        const PaintedButtons *regions = nullptr;
        if (auto *m = dynamic_cast<MorningScreen *>(screen)) regions = &m->buttons();
        if (auto *d = dynamic_cast<DayOffScreen *>(screen)) regions = &d->buttons();
        if (auto *e = dynamic_cast<EveningScreen *>(screen)) regions = &e->buttons();
        ASSERT_NE(regions, nullptr);
        const auto rect = regions->rect(c.region);
        ASSERT_TRUE(rect.has_value()) << c.region.toStdString();
        // Emptied so that the comparison after the click sees this case's call alone. The button's
        // name and the call may differ: startWorkday is expected to call morningPassed.
        f.app->calls.clear();
        QTest::mouseClick(screen, Qt::LeftButton, {}, rect->center().toPoint());
        EXPECT_EQ(f.app->calls, QStringList{c.action});
    }
}

namespace {
// Counts the paint events of the widget it is installed on, not those of its children. Returning
// false lets each event go on to the widget, so counting does not stop the painting.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
}  // namespace

TEST(ScreenRepaint, AShownScreenRepaintsForWhatItShowsNotForEveryReadingOfTheTick) {
    // The text fields' caret blinks on a timer of its own, which repaints the
    // screen behind it whenever a slow build lets it fire between the readings
    // and the count: without the blink only the test's own events paint.
    const int flash = QApplication::cursorFlashTime();
    // Zero turns the blink off for the whole application, so the guard below puts the old value
    // back on every way out, a failed ASSERT included.
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    ScreenFixture f;
    f.b().setStage(Stage::dayOff);
    // Only passed to the morning and evening screens, so it must be declared before them; the
    // cases show and count the other widgets.
    OverlayView overlay(f.b(), *f.app, f.clock, f.opener, true);
    PickGrid pick(f.b(), *f.app, {});
    CheckIn checkIn(f.b(), *f.app);
    DayOffScreen dayOff(f.b(), *f.app, f.clock);
    MorningScreen morning(f.b(), *f.app, f.clock, overlay);
    EveningScreen evening(f.b(), *f.app, f.clock, overlay);
    struct Case {
        const char *name;
        QWidget *screen;
        // Captures the fixture by reference and runs only after the quiet check, so the same shown
        // screen is tested for both.
        std::function<void()> change;
    } cases[] = {
        {"pick grid", &pick, [&] { f.b().setInjectedActivities({activity("call", "social")}); }},
        {"check-in", &checkIn, [&] { f.b().setMess(3); }},
        {"check-in", &checkIn, [&] { f.b().setAct(activity("walk", "outdoors")); }},
        {"day off", &dayOff, [&] { f.b().setDayOffReason(DayLock::capacity(14)); }},
        {"morning", &morning, [&] { f.b().setChecks({1}); }},
        {"evening", &evening, [&] { f.b().setBriefing(QStringLiteral("# Morning")); }},  // the brief side appears
    };
    // Carries on across the cases, from 1 in the first to 6 in the last, so each sets a reading
    // that differs from the previous case's.
    qint64 reading = 0;
    for (const Case &c : cases) {
        c.screen->resize(1280, 900);
        c.screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.screen));
        PaintCounter counter;
        c.screen->installEventFilter(&counter);
        // Whatever showing left to paint is painted now, so a late update
        // request from the show finds nothing dirty and paints nothing.
        c.screen->repaint();
        QCoreApplication::processEvents();
        counter.paints = 0;
        // The tick's agent readings change the model twice a second.
        f.b().setKeystrokesPerMin(++reading);
        f.b().setStareSeconds(double(reading));
        // update() only posts a request, so the queue is emptied before counting; otherwise an
        // unwanted repaint could arrive after the check and go unnoticed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints, 0) << c.name;
        c.change();
        // The repaint comes through the event loop some time after the change, so this waits for
        // it instead of reading the count at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; })) << c.name;
        // Taken off before the counter goes out of scope at the end of the round. The check-in
        // widget is used twice and gets a fresh counter the second time.
        c.screen->removeEventFilter(&counter);
        c.screen->hide();
    }
}
