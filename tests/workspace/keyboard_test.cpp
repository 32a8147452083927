// The workspace, the rooms window and the first-run window from the keyboard alone: Tab
// and Shift+Tab walk every button in reading order with a focus ring, Enter or Space
// presses, Escape closes the window.
#include "tests/screens/screen_fixture.h"
#include "brief_reader/briefing_view.h"
#include "kit/painted_buttons.h"
#include "platform/opener/recording_opener.h"
#include "platform/places/place_search.h"
#include "settings/settings_model.h"
#include "tests/support/fake_clipboard.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/house_view.h"
#include "workspace/welcome_view.h"
#include "workspace/dashboard/stage_card.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// QStrings as text in the failure messages.
}  // namespace
// The test library finds PrintTo through the namespace of its argument's type, so it has to sit in
// the same one as QString. These macros open that namespace when Qt is built inside one and expand
// to nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {
// The two checklist entries are what the ritual card turns into its "0/2 done" header and the
// stops "Water" and "Light".
Catalog sampleCatalog() {
    Catalog c;
    c.categories = {{"outdoors", {2, 5}}, {"home", {1, 3}}};
    Activity walk = activity("walk", "outdoors");
    Activity room = activity("clean-kitchen", "home", 3.0, QStringList{QStringLiteral("clean")});
    c.activities = {walk, room};
    c.checklist = QStringList{"Water", "Light"};
    return c;
}

// What has the keyboard's focus: a painted button by its accessible name, a text field
// as "field", or the focus widget's class.
QString focusedStop() {
    QWidget *w = QApplication::focusWidget();
    if (!w) return QStringLiteral("(none)");
    if (qobject_cast<QLineEdit *>(w)) return QStringLiteral("field");
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
    // One widget can paint several buttons, so the application's focus widget stays the same while
    // Tab moves among them; the focused button has to be asked of the set itself. A name is
    // returned only while the ring is drawn, so every expected name in these tests also proves a
    // visible ring.
    if (const PaintedButtons *b = PaintedButtons::of(w)) {
        if (const PaintedButton *button = b->find(b->focused()); button && b->ringShown())
            return button->accessibleName;
        return QStringLiteral("(no ring)");
    }
    return QString::fromLatin1(w->metaObject()->className());
}

// The target is looked up at each press, because the previous key may have moved the focus to
// another widget. With no focus widget the assertion leaves this helper only, and the calling test
// goes on with the failure recorded.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget *w = QApplication::focusWidget();
    ASSERT_TRUE(w);
    QTest::keyClick(w, Qt::Key(k), mods);
}

// The order of the members matters: the window owns the dashboard, which was given the fixture and
// the opener. Being declared after them, the window is destroyed first, and the dashboard never
// outlives what it refers to.
struct ShownWorkspace {
    ScreenFixture fx{sampleCatalog()};
    RecordingOpener opener;
    QWidget window;
    Dashboard *dash = nullptr;

    // Separate from construction so that a test can set up the model first, and can assert that
    // the window became active; without an active window there is no focus widget to send keys to.
    bool show() {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        dash = new Dashboard(fx.b(), *fx.app, fx.clock, &opener);
        layout->addWidget(dash);
        window.resize(Dashboard::idealSize);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};
}  // namespace

// The model's state decides which buttons exist: a running classic block gives "Spin Break" and
// "Pause", and the one top-priority to-do gives its three stops.
TEST(WorkspaceKeyboard, TabWalksEveryButtonInReadingOrderAndRoundAgain) {
    ShownWorkspace w;
    w.fx.b().setWorkMode(QStringLiteral("classic"));
    w.fx.b().setStage(Stage::working);
    w.fx.b().setEndAt(w.fx.clock.now().addSecs(600));
    w.fx.b().addTodo(QStringLiteral("Ship it"), true);
    ASSERT_TRUE(w.show());
    EXPECT_EQ(focusedStop(), QStringLiteral("(no ring)")) << "the window opens with no ring and no field focused";
    QStringList stops;
    // The bound of 40 only keeps a broken tab order from looping for ever; 16 stops are expected.
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Tab);
        const QString stop = focusedStop();
        // When the first stop comes round it is not recorded again, but the focus does rest on it.
        // The Shift+Tab below therefore starts at "Elastic Agents" and has to wrap back to the
        // last stop.
        if (!stops.isEmpty() && stop == stops.first()) break;  // round again
        stops << stop;
    }
    const QStringList expected = {
        "Elastic Agents", "Classic 5/25", "Rooms", "Settings",             // the top bar
        "Spin Break", "Pause",                                              // the stage card
        "Morning ritual, 0/2 done", "Water", "Light",                       // the ritual card
        "field",                                                            // the to-do entry
        "Done: Ship it", "Top priority: Ship it", "Remove: Ship it",        // the to-do
        "Prompt", "Paste", "Read full screen",                             // the brief card's chips
    };
    EXPECT_EQ(stops, expected);
    // Shift+Tab walks back.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedStop(), QStringLiteral("Read full screen"));
    // Platforms report Shift+Tab either as Backtab or as Tab with the Shift modifier, so both
    // forms must walk back.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedStop(), QStringLiteral("Paste"));
}

TEST(WorkspaceKeyboard, EnterOrSpacePressesTheFocusedButtonAndEscapeClosesTheWindow) {
    ShownWorkspace w;
    w.fx.b().setWorkMode(QStringLiteral("classic"));
    w.fx.b().setStage(Stage::working);
    w.fx.b().setEndAt(w.fx.clock.now().addSecs(600));
    ASSERT_TRUE(w.show());
    // Tab to "Spin Break", Enter.
    for (int i = 0; i < 20 && focusedStop() != QStringLiteral("Spin Break"); ++i) key(Qt::Key_Tab);
    // The loop above also ends after 20 presses without finding the button, so its arrival is
    // checked before Enter is sent.
    ASSERT_EQ(focusedStop(), QStringLiteral("Spin Break"));
    const PaintedButtons &stage = w.dash->stageCard()->buttons();
    EXPECT_TRUE(stage.ringShown());
    key(Qt::Key_Return);
    // The fixture's app records calls by name. The next Tab must still find "Pause", so pressing
    // the button has to leave the keyboard's place in the card intact.
    EXPECT_EQ(w.fx.app->count("breakNow"), 1);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedStop(), QStringLiteral("Pause"));
    key(Qt::Key_Space);
    EXPECT_EQ(w.fx.app->count("pauseWork"), 1);
    // A tick from the keyboard reaches the model.
    for (int i = 0; i < 20 && focusedStop() != QStringLiteral("Light"); ++i) key(Qt::Key_Tab);
    key(Qt::Key_Space);
    // Ticks are kept as positions in the checklist, counted from zero: "Light" is the second
    // entry, hence 1.
    EXPECT_EQ(w.fx.b().checks(), QSet<int>{1});
    // The tick changes the row's accessible name, so the focus must not be tied to that name.
    EXPECT_EQ(focusedStop(), QStringLiteral("Light, ticked")) << "the focus stays on the row";
    // Escape closes the window.
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.window.isVisible());
}

namespace {
// Answers at once with an empty result, so the settings model has the search service it needs and
// no lookup leaves the test.
struct NoPlaces final : PlaceSearch {
    void search(const QString &, std::function<void(PlaceAnswer)> done) override { done({}); }
};

// A window with `content`, shown and active.
bool showActive(QWidget &window, QWidget *content) {
    // The layout makes the window the parent of the content, which is why callers pass a fresh
    // object and never delete it. Callers declare the window after the models, so the content goes
    // first.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
}  // namespace

TEST(WelcomeKeyboard, TabWalksTheThreeButtonsEnterPressesAndEscapeClosesWithoutFinishing) {
    ScreenFixture fx;
    fx.defaults.setBool("setupDone", false);
    FakeClipboard clipboard;
    NoPlaces places;
    SettingsModel model(fx.b(), SettingsModelServices{clipboard, places, {}, {}, {}}, [] {});
    QWidget window;
    auto *view = new WelcomeView(model, fx.b(), *fx.app, clipboard);
    ASSERT_TRUE(showActive(window, view));
    // A stray Enter before the keyboard chose a button presses nothing.
    key(Qt::Key_Return);
    EXPECT_FALSE(view->copied());
    QStringList stops;
    // Four presses for three buttons: the fourth has to land on the first again, which shows that
    // the order wraps.
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        stops << focusedStop();
    }
    EXPECT_EQ(stops, (QStringList{"Paste chat AI answer", "Set up manually", "Copy AI Setup Prompt",
                                  "Paste chat AI answer"}));
    key(Qt::Key_Backtab);
    ASSERT_EQ(focusedStop(), QStringLiteral("Copy AI Setup Prompt"));
    key(Qt::Key_Return);
    EXPECT_TRUE(view->copied());
    EXPECT_FALSE(clipboard.text().value_or(QString()).isEmpty());
    // Copying changes the button's label while the focus stays on it, so the same stop now answers
    // with a new name.
    EXPECT_EQ(focusedStop(), QStringLiteral("Copied Setup Prompt \u2713")) << "the button says what it does now";
    key(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Closing with Escape must not count as finishing the setup.
    EXPECT_EQ(fx.app->count("finishSetup"), 0);
    EXPECT_TRUE(view->copied());
}

TEST(WelcomeKeyboard, SpaceOnSetUpManuallyFinishesTheSetupAndOpensTheSettings) {
    ScreenFixture fx;
    fx.defaults.setBool("setupDone", false);
    FakeClipboard clipboard;
    NoPlaces places;
    SettingsModel model(fx.b(), SettingsModelServices{clipboard, places, {}, {}, {}}, [] {});
    QWidget window;
    ASSERT_TRUE(showActive(window, new WelcomeView(model, fx.b(), *fx.app, clipboard)));
    for (int i = 0; i < 5 && focusedStop() != QStringLiteral("Set up manually"); ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focusedStop(), QStringLiteral("Set up manually"));
    key(Qt::Key_Space);
    // Compares the whole record, so order and number both count: the setup is finished before the
    // settings open, and neither building the view nor tabbing through it calls the app.
    EXPECT_EQ(fx.app->calls, (QStringList{"finishSetup", "showSettings"}));
}

TEST(RoomsKeyboard, EscapeClosesTheWindow) {
    ScreenFixture fx;
    QWidget window;
    ASSERT_TRUE(showActive(window, new HouseView(fx.b())));
    // The key goes to the focus widget, so this also needs something in the rooms window to hold
    // the focus once the window is active, although no button was chosen.
    key(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
