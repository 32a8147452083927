// The status item over a real day model: what reaches the tray icon and the
// launcher badge, and what the tray menu offers in each stage.

#include "app/desktop/status_menu.h"
#include "app/desktop/status_menu_setters.h"
#include "app/desktop/tray_status.h"
#include "model/brain.h"
#include "platform/badge/launcher_badge.h"
#include "platform/stores/memory_defaults.h"
#include "platform/tray/tray_status_item.h"
#include "support/fake_app_actions.h"
#include "support/fake_calendar_bridge.h"
#include "support/fake_login_item.h"
#include "support/fake_manual_clock.h"
#include "support/fake_notifier.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests drive a real Brain, with fakes around it, and read the results back from the tray
// item, the launcher badge and the tray's menu. A test changes the brain, the stored work mode,
// the banner or the manual clock, then calls render for the title and badge, or emits
// menuAboutToShow to have the menu filled for the current stage. Menu actions end in a fake that
// records their names. This port drops both of its calls, so no reminder leaves the test.
class NoDing final : public DingPort {
public:
    void cancel(const std::optional<QString> &) override {}
    void endEvent(const std::optional<QString> &) override {}
};

// Everything one test needs, wired together. Members are destroyed in reverse order, so the menu,
// the setters and the status go before the tray, the badge and the brain they were given.
struct Day {
    QTemporaryDir dir;
    MemoryDefaults d;
    ManualClock clock;
    NoDing ding;
    std::unique_ptr<Brain> brain;
    FakeAppActions actions;
    FakeCalendarBridge calendar;
    FakeLoginItem login;
    FakeNotifier notifier;
    // Tests edit this in place. The function passed to attach returns its present value on each
    // call, so a change shows at the next render.
    StatusBanner banner;
    TrayStatusItem tray;
    // No bus connection named "none" is ever opened, so the badge text is checked through badge()
    // and not on a bus.
    LauncherBadge badge{QStringLiteral("wrenfield.desktop"), QDBusConnection(QStringLiteral("none"))};
    std::unique_ptr<TrayStatus> status;
    std::unique_ptr<StatusMenuSetters> setters;
    std::unique_ptr<StatusMenu> menu;

    Day() {
        // The brain has to exist before the lines below, which take a pointer or a reference to
        // it; likewise the setters come before the menu that refers to them.
        brain = std::make_unique<Brain>(d, dir.path(), clock, ding, 60.0);
        actions = FakeAppActions(brain.get());
        status = std::make_unique<TrayStatus>(*brain, tray, badge);
        setters = std::make_unique<StatusMenuSetters>(*brain, actions, calendar, login, notifier, false,
                                                      StatusMenuSetters::Hooks{});
        menu = std::make_unique<StatusMenu>(StatusMenu::Parts{*brain, actions, calendar, login, *setters, nullptr, {}});
        status->attach([this] { return banner; }, menu.get());
        status->install();
    }
};

// The entries of the stage's action block: from the first after the work
// modes' separator through "Reset".
QStringList entries(QMenu &m) {
    QStringList out;
    int separators = 0;
    for (QAction *a : m.actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        // Collects just while two separators have been passed, so the third one ends the block. A
        // disabled entry gets " (off)" added, which lets one string list check text and state
        // together.
        if (separators != 2) continue;
        out << a->text() + (a->isEnabled() ? "" : " (off)");
    }
    return out;
}

// The text must match exactly, emoji included; the result is null when no entry has it.
QAction *find(QMenu &m, const QString &text) {
    for (QAction *a : m.actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(TrayStatus, RenderPutsTheTitleOnTheTrayAndTheBadgeOnTheLauncher) {
    Day day;
    Brain &b = *day.brain;
    b.d().setString(QStringLiteral("workMode"), QStringLiteral("classic"));
    b.setStage(Stage::working);
    b.setEndAt(day.clock.now().addSecs(90));
    day.status->render();
    EXPECT_EQ(day.tray.title(), QStringLiteral("🍅 1:30"));
    EXPECT_EQ(day.tray.icon()->toolTip(), QStringLiteral("🍅 1:30"));
    // The glyph carries a single short figure, 2 for the 90 seconds left, where the title spells
    // out 1:30.
    EXPECT_EQ(day.tray.glyph().figure, QStringLiteral("2"));
    EXPECT_EQ(day.badge.badge(), QStringLiteral("1:30"));

    // A stored mode that names no mode counts as elastic.
    b.d().setString(QStringLiteral("workMode"), QStringLiteral("turbo"));
    day.status->render();
    EXPECT_EQ(day.tray.title(), QStringLiteral("⚡"));
    // The badge was 1:30 a moment ago, so this also shows that a render without a badge clears the
    // old one.
    EXPECT_EQ(day.badge.badge(), QString());

    // The controller's banner reaches the title.
    day.banner.blocked = QStringLiteral("Firefox");
    day.banner.blockedUntil = day.clock.now().addSecs(2);
    day.status->render();
    EXPECT_EQ(day.tray.title(), QStringLiteral("🚫 Firefox: not now"));
    // 2.5 seconds pass the banner's end at 2, and the elastic title returns without anyone
    // clearing the banner.
    day.clock.advance(2.5);
    day.status->render();
    EXPECT_EQ(day.tray.title(), QStringLiteral("⚡"));

    b.setStage(Stage::onBreak);
    b.setEndAt(day.clock.now().addSecs(600));
    day.status->render();
    EXPECT_EQ(day.tray.title(), QStringLiteral("☕ 10:00"));
    EXPECT_EQ(day.badge.badge(), QStringLiteral("10:00"));
}

TEST(TrayStatus, AFileThatCantBeSavedIsSaidInTheTooltipUntilItIsSavedAgain) {
    Day day;
    Brain &b = *day.brain;
    b.setStage(Stage::workReady);
    day.status->render();
    // Kept from the healthy state, so the checks below compare whole tooltips: title plus notice,
    // then the title alone.
    const QString title = day.tray.title();
    // The app folder gives way to a plain file: the next save fails.
    const QString folder = day.dir.path();
    ASSERT_TRUE(QDir().rename(folder, folder + "-away"));
    QFile(folder).open(QIODevice::WriteOnly);
    testing::internal::CaptureStderr();
    b.addTodo(QStringLiteral("call the plumber"), false);
    // Shown at once, without waiting for the next tick.
    EXPECT_EQ(day.tray.icon()->toolTip(),
              title + "\n⚠️ Not saved: todos.json (Not a directory); trying again each minute");
    // The plain file has to go first, since the folder can't be renamed onto it. Having the folder
    // back also lets the temporary directory remove it at the end.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + "-away", folder));
    b.addTodo(QStringLiteral("water the plants"), false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(day.tray.icon()->toolTip(), title);
}

TEST(TrayStatus, MenuOffersEachStagesActionAndRoutesItToTheController) {
    Day day;
    Brain &b = *day.brain;
    QMenu &m = *day.tray.menu();
    b.d().setString(QStringLiteral("workMode"), QStringLiteral("classic"));

    const QString kBrief = QStringLiteral("\u2600\uFE0F This Morning's Brief");
    const QString kHouse = QStringLiteral("🏠 The House");  // the starter catalog has rooms
    struct Row {
        Stage stage;
        QStringList menu;
    };
    const Row rows[] = {
        {Stage::workReady, {"Go (Start Work)", kBrief, kHouse, "Take Break Now", "Reset"}},
        {Stage::working, {"Pause", kBrief, kHouse, "Take Break Now", "Reset"}},
        {Stage::workPaused, {"Resume", kBrief, kHouse, "Take Break Now", "Reset"}},
        {Stage::choosing, {"Show Break Screen", kBrief, kHouse, "Take Break Now (off)", "Reset"}},
        {Stage::onBreak, {"Show Break Screen", kBrief, kHouse, "Take Break Now (off)", "Reset"}},
        {Stage::morning, {"Show Morning Screen", kHouse, "Take Break Now (off)", "Reset"}},
        {Stage::evening, {"Show Break Screen", kBrief, kHouse, "Take Break Now (off)", "Reset"}},
    };
    for (const Row &r : rows) {
        b.setStage(r.stage);
        // Stands in for the user opening the menu: the entries are brought up to date on this
        // signal, so it must follow each setStage before they are read.
        emit day.tray.menuAboutToShow();
        EXPECT_EQ(entries(m), r.menu) << rawValue(r.stage).toStdString();
    }

    // The loop ended in the evening stage, whose menu has no Pause and a disabled break entry.
    // Working offers all three actions, and the recorded calls must match in number and order.
    b.setStage(Stage::working);
    emit day.tray.menuAboutToShow();
    find(m, "Pause")->trigger();
    find(m, "Take Break Now")->trigger();
    find(m, "Reset")->trigger();
    EXPECT_EQ(day.actions.calls, (QStringList{"pauseWork", "breakNow", "reset"}));

    // Elastic mode after the morning check-in: the agents start blocks, no Go.
    b.d().setString(QStringLiteral("workMode"), QStringLiteral("elastic"));
    // Without this the elastic ready stage would still offer Go, as before the morning check-in.
    b.setMorningDone(true);
    b.setLockOff(true);
    b.setStage(Stage::workReady);
    emit day.tray.menuAboutToShow();
    EXPECT_EQ(entries(m), (QStringList{kBrief, kHouse, "Take Break Now", "Reset"}));

    // Where the host shows the menu itself, unannounced: the redraw refills a
    // closed menu whose entries changed.
    emit m.aboutToHide();
    day.tray.setMenuMayOpenUnannounced(true);
    b.setStage(Stage::onBreak);
    // No menuAboutToShow is sent here, so the new entries can come from the redraw alone.
    day.status->render();
    EXPECT_EQ(entries(m), (QStringList{"Show Break Screen", kBrief, kHouse, "Take Break Now (off)", "Reset"}));

    // Where every opening is announced, the redraw leaves a closed menu alone
    // and the opening brings it up to date.
    day.tray.setMenuMayOpenUnannounced(false);
    b.setStage(Stage::working);
    // The constant is in milliseconds and the clock takes seconds. Going one second past it rules
    // out that the menu stays unchanged just because the interval hasn't run out.
    day.clock.advance(StatusMenu::kRereadMs / 1000.0 + 1);
    day.status->render();
    EXPECT_EQ(entries(m), (QStringList{"Show Break Screen", kBrief, kHouse, "Take Break Now (off)", "Reset"}));
    emit day.tray.menuAboutToShow();
    EXPECT_EQ(entries(m), (QStringList{"Pause", kBrief, kHouse, "Take Break Now", "Reset"}));
}

}  // namespace
