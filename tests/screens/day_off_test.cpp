// The day-off screen: its two looks, the week line, tonight's ideas and the four ways out.
#include "screens/day_off_screen.h"
#include "kit/hold_to_unlock.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Sets up a day-off screen over a fixture whose board, app and clock the tests change by hand,
// then reads back the column, the layout or the calls the app recorded. The fixture stands before
// the view because members are built in the order they are declared, and the view's constructor
// takes parts of it. The stage and the 1280 x 800 size are set before a test starts, so tests
// change only what they are about.
struct DayOff {
    ScreenFixture f;
    DayOffScreen view{f.b(), *f.app, f.clock};
    DayOff() {
        f.b().setStage(Stage::dayOff);
        view.resize(1280, 800);
    }
    void click(const QString &region) {
        // Rendering comes before the lookup, so the region is read from a painted screen. The
        // ASSERT below leaves only this helper when the region is missing; the calling test runs
        // on and fails at its own expectations.
        view.grab();
        const auto r = view.buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&view, Qt::LeftButton, {}, r->center().toPoint());
    }
};
// A skipped entry is still marked completed, so the two flags are set together and only the
// skipped one tells it from a finished block.
Done block(const QDateTime &at, bool skipped = false) {
    Done d;
    d.id = QStringLiteral("walk");
    d.category = QStringLiteral("outdoors");
    d.at = at;
    d.completed = true;
    if (skipped) d.skipped = true;
    return d;
}
}  // namespace

TEST(DayOffScreen, TheResetDayHasItsOwnLookEveryOtherReasonTheCapacityOne) {
    DayOff d;
    struct Case {
        DayLock reason;
        QString symbol, kicker, headline;
        QColor accent;
    } cases[] = {
        {DayLock::reset(), "leaf.fill", "WEEKLY RESET DAY", "Reset day. No agents.", WFTheme::mint},
        {DayLock::capacity(14), "moon.stars.fill", "CAPACITY REACHED", "Work's done for today.", WFTheme::violet},
        {DayLock::capacity(3), "moon.stars.fill", "CAPACITY REACHED", "Work's done for today.", WFTheme::violet},
        {DayLock::evening(), "moon.stars.fill", "CAPACITY REACHED", "Work's done for today.", WFTheme::violet},
    };
    // One view serves all the cases, so each pass also shows that the look follows a changed
    // reason. Capacity 14, capacity 3 and the evening expect identical texts: only isReset()
    // chooses between the looks.
    for (const Case &c : cases) {
        d.f.b().setDayOffReason(c.reason);
        const DayEndColumn col = d.view.column();
        EXPECT_EQ(col.symbol, c.symbol);
        EXPECT_EQ(col.kicker, c.kicker);
        EXPECT_EQ(col.headline, c.headline);
        EXPECT_EQ(col.accent, c.accent);
        EXPECT_EQ(col.body, DayOffScreen::variant(c.reason.isReset()).body);
        // The count behind a capacity lock is never shown.
        for (const QString &text : {col.kicker, col.headline, col.body})
            EXPECT_FALSE(text.contains(QString::number(c.reason.count)) && c.reason.count > 1) << text.toStdString();
        // The buttons are mint in both looks.
        for (const auto &b : col.buttons) EXPECT_EQ(b.style.color, WFTheme::mint);
    }
    // The loop compares the body with variant() itself, so the actual wording of both looks is
    // pinned here.
    EXPECT_EQ(DayOffScreen::variant(false).body, "Close the laptop \u2014 the rest of the day belongs to real life.");
    EXPECT_EQ(DayOffScreen::variant(true).body, "Step outside, see your people, and recharge away from the keyboard.");
}

TEST(DayOffScreen, TheWeekLineCountsTheWorkdaysFromMondayThroughToday) {
    // The second number is the days from Monday through today: Saturday is the sixth, or leaves
    // five when weekends are off. The first number goes up only for a day that reaches the cap of
    // 2.
    struct Case {
        QDate day;
        bool weekendsOff;
        int blocksToday;
        QString line;
    } cases[] = {
        {QDate(2026, 3, 9), true, 0, "0 of 1 full workdays completed this week"},   // Monday
        {QDate(2026, 3, 9), true, 2, "1 of 1 full workdays completed this week"},   // today reaches the cap
        {QDate(2026, 3, 14), true, 0, "0 of 5 full workdays completed this week"},  // Saturday, weekends off
        {QDate(2026, 3, 14), false, 2, "1 of 6 full workdays completed this week"},
    };
    for (const Case &c : cases) {
        DayOff d;
        // The clock is set before the history is built, because the blocks take their times from
        // it.
        d.f.clock.set(QDateTime(c.day, QTime(15, 0), Qt::UTC));
        d.f.b().setWeekendsOff(c.weekendsOff);
        d.f.b().setCap(2);
        QList<Done> history;
        // Counted back in hours from 15:00: two blocks fall at 14:00 and 13:00, well inside the
        // same day, and together meet the cap.
        for (int i = 0; i < c.blocksToday; ++i) history << block(d.f.clock.now().addSecs(-3600 * (i + 1)));
        history << block(d.f.clock.now().addSecs(-600), true);  // a skipped break never counts
        d.f.b().setHistory(history);
        EXPECT_EQ(d.view.column().smallLine.value_or(""), c.line) << c.day.toString().toStdString();
    }
}

TEST(DayOffScreen, IdeasAndTheBreakLengthComeFromTheirSources) {
    DayOff d;
    // Five ideas, one more than the screen asks for, so a count of 4 below shows that the limit is
    // passed on.
    d.f.app->ideas = {{"🌿", "Walk", std::nullopt, "a"},
                      {"📚", "Read", "Ten pages", "b"},
                      {"🍲", "Cook", std::nullopt, "c"},
                      {"🎲", "Play", std::nullopt, "d"},
                      {"🧘", "Stretch", std::nullopt, "e"}};
    d.f.app->liveAudibles = true;
    d.f.b().setBreakMin(5);
    d.f.b().setWorkMin(12);  // unlike the break, so the title shows which it reads
    const DayEndColumn col = d.view.column();
    EXPECT_EQ(col.card.missions().size(), 4);  // asked with a limit of 4
    EXPECT_TRUE(col.card.isLive());
    // Fatal on a mismatch, since the lines below index the three buttons.
    ASSERT_EQ(col.buttons.size(), 3);
    EXPECT_EQ(col.buttons[0].style.title, "Send to Phone & Close Up");
    EXPECT_TRUE(col.buttons[0].style.prominent);
    EXPECT_EQ(col.buttons[1].style.title, "Spin a 5m Break");
    EXPECT_EQ(col.buttons[2].style.title, "Close Window");
    EXPECT_TRUE(col.buttons[2].style.icon.isEmpty());
}

// The ideas are read again at each change of the day, and the screen lays out again when
// any of them differs from what it shows: one more behind them, one fewer, one field.
TEST(DayOffScreen, AnyChangeOfTheIdeasIsShownAtTheDaysNextChange) {
    const QList<RadarMission> two{{"🌿", "Walk", std::nullopt, "a"}, {"📚", "Read", "Ten pages", "b"}};
    // Only the second idea of a copy is altered, so a comparison that stopped at the first one, or
    // at the number of ideas, would miss the change.
    const auto changed = [&](const std::function<void(RadarMission &)> &change) {
        QList<RadarMission> l = two;
        change(l[1]);
        return l;
    };
    // Joins all four fields, with "-" for an absent detail, so a failure prints readable text and
    // a removed detail differs from "Ten pages".
    const auto text = [](const QList<RadarMission> &ideas) {
        QStringList out;
        for (const RadarMission &m : ideas) out << m.emoji + "|" + m.title + "|" + m.detail.value_or("-") + "|" + m.id;
        return out.join(", ").toStdString();
    };
    const struct {
        const char *what;
        QList<RadarMission> ideas;
    } cases[] = {
        {"one more behind them", two + QList<RadarMission>{{"🍲", "Cook", std::nullopt, "c"}}},
        {"the last gone", two.mid(0, 1)},
        {"none", {}},
        {"another id", changed([](RadarMission &m) { m.id = "x"; })},
        {"another emoji", changed([](RadarMission &m) { m.emoji = "📖"; })},
        {"another title", changed([](RadarMission &m) { m.title = "Read more"; })},
        {"another detail", changed([](RadarMission &m) { m.detail = "Ten more pages"; })},
        {"no detail", changed([](RadarMission &m) { m.detail.reset(); })},
    };
    for (const auto &c : cases) {
        DayOff d;
        d.f.app->ideas = two;
        d.f.b().setChecks({0});  // a change of the day: the screen reads what it shows again
        // The starting list must be on show first; otherwise the final comparison could pass
        // without any change having been picked up.
        ASSERT_EQ(text(d.view.currentLayout().column.card.missions()), text(two)) << c.what;
        d.f.app->ideas = c.ideas;
        // Ticks other than the {0} above, so the day changes once more after the ideas were
        // swapped.
        d.f.b().setChecks({1});
        EXPECT_EQ(text(d.view.currentLayout().column.card.missions()), text(c.ideas)) << c.what;
    }
}

TEST(DayOffScreen, EachWayOutCallsItsAction) {
    for (const auto &[region, action] :
         {std::pair{QString("sendToPhoneAndCloseUp"), QString("sendToPhoneAndCloseUp")},
          std::pair{QString("breakNow"), QString("breakNow")}, std::pair{QString("closeDay"), QString("closeDay")}}) {
        // A new screen for each way out, so the recorded calls hold that one action and nothing
        // from the pass before.
        DayOff d;
        d.click(region);
        EXPECT_EQ(d.f.app->calls, QStringList{action});
    }
    // Work anyway: only after the whole hold.
    DayOff d;
    d.view.grab();
    HoldToUnlock *hold = d.view.hold();
    EXPECT_EQ(hold->label(), "Work anyway \u00b7 hold 3s");
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(20, 10));
    // Time moves only on the fixture's clock, so the test never waits; poll() then has the hold
    // look at the new time.
    d.f.clock.advance(2.9);
    hold->poll();
    QTest::mouseRelease(hold, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(d.f.app->calls.isEmpty());
    // The early release ended the first try, so this press begins a new hold. Exactly 3.0 seconds
    // is enough, and the action comes while the button is still down.
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(20, 10));
    d.f.clock.advance(3.0);
    hold->poll();
    EXPECT_EQ(d.f.app->calls, QStringList{"overrideDay"});
}

TEST(DayOffScreen, TheWaysOutStayWholeOnSmallDisplays) {
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1024, 640)}) {
        DayOff d;
        // All four ideas carry a detail line, which gives the card its full content on the small
        // sizes.
        d.f.app->ideas = {{"🌿", "Walk", "Around the block", "a"},
                          {"📚", "Read", "Ten pages", "b"},
                          {"🍲", "Cook", "Something slow", "c"},
                          {"🎲", "Play", "A board game", "d"}};
        d.view.resize(size);
        d.view.grab();
        const QRectF screen(QPointF(0, 0), QSizeF(size));
        for (const char *r : {"sendToPhoneAndCloseUp", "breakNow", "closeDay"}) {
            ASSERT_TRUE(d.view.buttons().rect(r).has_value()) << r;
            EXPECT_TRUE(screen.contains(*d.view.buttons().rect(r))) << r << " at " << size.width();
        }
        // The hold is a child widget and not a painted button, so it is checked by its geometry,
        // which is in the view's coordinates like the screen rectangle.
        EXPECT_TRUE(screen.contains(QRectF(d.view.hold()->geometry()))) << size.width();
    }
}

TEST(DayOffScreen, TheKeyboardWalksTheWaysOutAndHoldsForTheWholeTime) {
    DayOff d;
    d.view.show();
    d.view.activateWindow();
    // Without an active window focusWidget() is null and the keys below would have no receiver, so
    // the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.view));
    auto send = [](int key, QEvent::Type type) {
        QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        // The receiver is looked up for each event, so keys go to the view while a painted button
        // is focused and to the hold once Tab has moved there.
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    auto tap = [&](int key) {
        send(key, QEvent::KeyPress);
        send(key, QEvent::KeyRelease);
    };
    QStringList order;
    // A stop is either a child widget or a painted button's name; the hold is given a name here so
    // that one list can show the whole order.
    for (const PaintedButtons::Stop &s : d.view.buttons().readingOrder())
        order << (s.child == d.view.hold() ? "hold" : s.button);
    EXPECT_EQ(order, QStringList({"sendToPhoneAndCloseUp", "breakNow", "closeDay", "hold"}));
    EXPECT_EQ(d.view.buttons().find("closeDay")->accessibleName, "Close Window");
    tap(Qt::Key_Tab);
    EXPECT_EQ(d.view.buttons().focused(), "sendToPhoneAndCloseUp");
    tap(Qt::Key_Tab);
    tap(Qt::Key_Tab);
    EXPECT_EQ(d.view.buttons().focused(), "closeDay");
    tap(Qt::Key_Enter);
    EXPECT_EQ(d.f.app->calls, QStringList{"closeDay"});
    // "Work anyway": Enter held short of three seconds does nothing; held through, it works.
    d.f.app->calls.clear();
    // The fourth Tab goes from the last painted button to the child widget, so real widget focus
    // is checked instead of focused().
    tap(Qt::Key_Tab);
    ASSERT_TRUE(d.view.hold()->hasFocus());
    // Press and release are sent apart, because tap() would leave no time between them for the
    // clock to advance.
    send(Qt::Key_Enter, QEvent::KeyPress);
    d.f.clock.advance(2.9);
    d.view.hold()->poll();
    send(Qt::Key_Enter, QEvent::KeyRelease);
    EXPECT_TRUE(d.f.app->calls.isEmpty());
    send(Qt::Key_Enter, QEvent::KeyPress);
    d.f.clock.advance(3.0);
    d.view.hold()->poll();
    EXPECT_EQ(d.f.app->calls, QStringList{"overrideDay"});
}
