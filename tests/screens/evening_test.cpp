// The evening screen: the brief side it shows, the edition picker, the reads on each
// showing and the ways out.
#include "screens/evening_screen.h"
#include "screens/overlay_view.h"
#include "kit/hold_to_unlock.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"
#include "brief_reader/briefing_view.h"

#include <QDir>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The overlay holds on to the fixture's model, app and clock, so f has to be declared before it:
// members are built in order and destroyed in reverse.
struct Evening {
    ScreenFixture f;
    OverlayView overlay{f.b(), *f.app, f.clock, f.opener, false};
    // The overlay is sized but not shown. Tests that need a real showing, window focus or paint
    // events call show() themselves; the others render with grab().
    Evening() {
        overlay.resize(1440, 900);
        f.b().setStage(Stage::evening);
    }
    // Asks the overlay again on each call, so a test may leave the evening and come back without
    // holding an old screen. Call it only while the stage is evening: for a screen of another type
    // the cast gives null, which must not be dereferenced.
    EveningScreen &screen() { return *dynamic_cast<EveningScreen *>(overlay.current()); }
    // Opening with WriteOnly empties an existing file, so a second write under the same name
    // replaces the first text. A failed ASSERT leaves only this helper, and the test that called
    // it runs on.
    void write(const QString &name, const QString &text) {
        QFile file(f.dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // With these two files in the fixture's folder the screen offers both editions and the picker.
    // Without them it shows the morning brief alone, or no brief at all.
    void setUpEveningBrief() {
        write("brief-style-evening.md", "Tonight.");
        write("brief.sh", "#!/bin/sh\n");
    }
    // The day comes from the fixture's clock in local time, so the dated file names match the day
    // the test pretends it is, whatever the real date.
    QString today() const { return f.clock.now().toLocalTime().date().toString("yyyy-MM-dd"); }
    // The grab renders the screen even while it is hidden, so the region is looked up after a
    // paint at the current size. The click then goes to the middle of that region, through the
    // same mouse handling a user's click takes.
    void click(const QString &region) {
        screen().grab();
        const auto r = screen().buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&screen(), Qt::LeftButton, {}, r->center().toPoint());
    }
};
}  // namespace

TEST(EveningScreen, TheBriefSideFollowsWhatIsSetUpAndWritten) {
    // Neither: the main column stands alone.
    {
        Evening e;
        e.screen().grab();
        EXPECT_EQ(e.screen().side(), EveningScreen::Side::none);
        // Visibility is asked relative to the screen because the overlay is never shown here:
        // plain isVisible() would be false for the card in both blocks and prove nothing.
        EXPECT_FALSE(e.screen().briefCard()->isVisibleTo(&e.screen()));
        EXPECT_FALSE(e.screen().buttons().rect("tab0").has_value());
    }
    // No evening brief set up, a morning brief: that edition alone, 600 wide, no picker.
    {
        Evening e;
        e.f.b().setBriefing("# Morning news");
        e.screen().grab();
        EXPECT_EQ(e.screen().side(), EveningScreen::Side::morningOnly);
        EXPECT_TRUE(e.screen().briefCard()->isVisibleTo(&e.screen()));
        EXPECT_EQ(e.screen().briefCard()->cardRect().width(), 600);
        EXPECT_FALSE(e.screen().buttons().rect("tab0").has_value());
        const BriefingInputs &in = e.screen().briefCard()->inputs();
        EXPECT_EQ(in.text, std::optional<QString>("# Morning news"));
        EXPECT_EQ(in.editionLabel, "MORNING EDITION");
        EXPECT_EQ(in.maxHeight, 680);
        EXPECT_FALSE(in.writing);
        // Whatever else the card can take stays unset on this screen: no placeholder, banner,
        // fallback content or actions.
        EXPECT_TRUE(in.empty.isEmpty() && in.statusBanner.isEmpty() && in.fallbackEvents.isEmpty());
        EXPECT_FALSE(in.daylightSummary || in.fallbackBreakSummary || in.fallbackRoomCue);
        EXPECT_FALSE(in.onRefresh || in.onCopyPrompt || in.onPaste);
    }
}

TEST(EveningScreen, ThePickerSwitchesEditionsAndOnlyTonightShowsTheRun) {
    Evening e;
    e.setUpEveningBrief();
    e.f.app->evening = true;  // tonight's brief is being written
    e.f.b().setBriefing("# Morning news");
    e.screen().grab();
    EXPECT_EQ(e.screen().side(), EveningScreen::Side::editions);
    EXPECT_EQ(e.screen().edition(), 0);
    // A pointer and not a reference, so that it can be pointed at the card's inputs again after
    // the edition changes.
    const BriefingInputs *in = &e.screen().briefCard()->inputs();
    // The morning brief is there, yet it does not stand in for tonight's: the evening edition has
    // no text and says it is being written.
    EXPECT_FALSE(in->text.has_value());
    EXPECT_TRUE(in->writing);
    EXPECT_EQ(in->editionLabel, "EVENING EDITION");
    EXPECT_EQ(e.screen().currentLayout().tab, 0);
    e.click("tab1");
    EXPECT_EQ(e.screen().edition(), 1);
    EXPECT_EQ(e.screen().currentLayout().tab, 1);  // the picker marks the edition shown
    e.screen().grab();
    in = &e.screen().briefCard()->inputs();
    EXPECT_EQ(in->text, std::optional<QString>("# Morning news"));
    // The run is still on, as the app's flag has not changed, but it belongs to tonight's edition
    // and must not mark the morning one.
    EXPECT_FALSE(in->writing);
    EXPECT_EQ(in->editionLabel, "MORNING EDITION");
    // The choice lives as long as the overlay view; a new view starts on tonight's.
    e.f.b().setStage(Stage::workReady);
    e.f.b().setStage(Stage::evening);
    EXPECT_EQ(e.screen().edition(), 1);
    // The second view shares the model with the first, which stands on edition 1. Starting at 0
    // shows that the choice is kept in the view and not in the model.
    OverlayView fresh(e.f.b(), *e.f.app, e.f.clock, e.f.opener, false);
    EXPECT_EQ(dynamic_cast<EveningScreen &>(*fresh.current()).edition(), 0);
}

// A change of what the column shows (here the break's length in a title) is painted at once.
TEST(EveningScreen, ANewBreakLengthIsPaintedAtOnce) {
    Evening e;
    e.overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.overlay));
    struct Paints : QObject {
        int n = 0;
        bool eventFilter(QObject *, QEvent *ev) override {
            if (ev->type() == QEvent::Paint) ++n;
            return false;
        }
    } paints;
    // Paints still pending from the first showing are handled before the filter goes in. Counted,
    // they would let the test pass without any repaint for the new length.
    QCoreApplication::processEvents();
    e.screen().installEventFilter(&paints);
    e.f.b().setBreakMin(7);
    emit e.f.b().changed();
    // The layout must already carry the new length when the signal returns. Checking it before the
    // paint tells a stale layout apart from a missing repaint.
    ASSERT_EQ(e.screen().currentLayout().buttons[1].accessibleName, "Spin a 7m Break");
    // A repaint may be queued and not run inside the signal, so the event loop gets up to two
    // seconds to deliver one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.n > 0; }, 2000));
    e.screen().removeEventFilter(&paints);
}

TEST(EveningScreen, EachShowingReadsBothBriefsAgain) {
    Evening e;
    e.setUpEveningBrief();
    e.write("briefing-" + e.today() + ".md", "# Morning");
    e.write("briefing-evening-" + e.today() + ".md", "# Tonight");
    // Files on disk do not reach the model by themselves; the model is still empty until the show
    // below.
    EXPECT_FALSE(e.f.b().briefing().has_value());
    e.overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.overlay));
    EXPECT_EQ(e.f.b().briefing(), std::optional<QString>("# Morning"));
    EXPECT_EQ(e.f.b().eveningBriefing(), std::optional<QString>("# Tonight"));
    // While up the screen follows the model, not the files.
    e.write("briefing-evening-" + e.today() + ".md", "# Tonight, later");
    // repaint() paints before it returns, so a file read hidden in painting would already have
    // changed the model at the next check.
    e.screen().repaint();
    EXPECT_EQ(e.f.b().eveningBriefing(), std::optional<QString>("# Tonight"));
    // Shown again: read again.
    e.f.b().setStage(Stage::workReady);
    // The window stays up throughout. Leaving the stage and returning counts as a new showing of
    // the screen, and that is enough to read the files again.
    e.f.b().setStage(Stage::evening);
    EXPECT_EQ(e.f.b().eveningBriefing(), std::optional<QString>("# Tonight, later"));
    e.screen().grab();
    EXPECT_EQ(e.screen().briefCard()->inputs().text, std::optional<QString>("# Tonight, later"));
}

TEST(EveningScreen, TheWaysOut) {
    for (const auto &[region, action] : {std::pair{QString("sendToPhoneAndCloseUp"), QString("sendToPhoneAndCloseUp")},
                                         std::pair{QString("breakNow"), QString("breakNow")}}) {
        // A fresh fixture for each button, so the list of calls holds that one action and nothing
        // from the round before.
        Evening e;
        e.click(region);
        EXPECT_EQ(e.f.app->calls, QStringList{action});
    }
    Evening e;
    e.f.b().setBreakMin(5);
    e.f.b().setWorkMin(12);  // unlike the break, so the title shows which it reads
    const DayEndColumn col = e.screen().column();
    ASSERT_EQ(col.buttons.size(), 2);
    EXPECT_EQ(col.buttons[0].style.title, "Send to Phone & Close Up");
    EXPECT_EQ(col.buttons[1].style.title, "Spin a 5m Break");
    EXPECT_EQ(col.kicker, "EVENING");
    EXPECT_EQ(col.headline, "Work's done for today.");
    EXPECT_EQ(col.body, "Close the laptop. The evening is yours, and theirs.");
    HoldToUnlock *hold = e.screen().hold();
    EXPECT_EQ(hold->label(), "Emergency \u00b7 hold 3s for 10m");
    QTest::mousePress(hold, Qt::LeftButton, {}, QPoint(20, 10));
    // The hold reads the fixture's clock and is polled by hand, so three seconds pass without
    // waiting. The action is the evening's own, eveningUnlock, and not the unlock that the break's
    // hold calls.
    e.f.clock.advance(3.0);
    hold->poll();
    EXPECT_EQ(e.f.app->calls, QStringList{"eveningUnlock"});
}

// The evening's own look: its moon, amber, a larger medallion and type than the day-off
// screen's, and the first four of tonight's ideas with the live mark.
TEST(EveningScreen, TheColumnHasTheEveningsLookAndTonightsIdeas) {
    Evening e;
    // Five ideas go in so that the limit of four has something to drop: Stretch.
    e.f.app->ideas = {{"a", "Walk", std::nullopt, "a"}, {"b", "Read", std::nullopt, "b"},
                      {"c", "Cook", std::nullopt, "c"}, {"d", "Play", std::nullopt, "d"},
                      {"e", "Stretch", std::nullopt, "e"}};
    e.f.app->liveAudibles = true;
    const DayEndColumn col = e.screen().column();
    EXPECT_EQ(col.symbol, "moon.stars.fill");
    EXPECT_EQ(col.accent, WFTheme::amber);
    const struct {
        const char *what;
        qreal value, expected;
    } sizes[] = {{"medallion", col.medallionSize, 76},
                 {"kicker tracking", col.kickerTracking, 1.6},
                 {"headline", col.headlineSize, 48},
                 {"body", col.bodySize, 19}};
    for (const auto &s : sizes) EXPECT_EQ(s.value, s.expected) << s.what;
    EXPECT_EQ(col.card.missions().size(), 4);
    // The last one kept is Play, the fourth given, so the list is cut at its end and keeps its
    // order. value() returns a default when the list is too short, so a failed count above does
    // not lead to reading out of range.
    EXPECT_EQ(col.card.missions().value(3).title, "Play");
    EXPECT_TRUE(col.card.isLive());
}

TEST(EveningScreen, OnSmallDisplaysTheBriefKeepsItsWidthAndTheWaysOutStayWhole) {
    // The first size is the narrowest and the second the lowest, so width and height are each
    // pressed; the third has room to spare.
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(2560, 1440)}) {
        Evening e;
        e.setUpEveningBrief();
        e.f.b().setBriefing("# Morning news");
        // Four ideas are as many as the column keeps, so together with the picker and the brief
        // the screen is at its fullest.
        e.f.app->ideas = {{"🌿", "Walk", "Around the block", "a"},
                          {"📚", "Read", "Ten pages", "b"},
                          {"🍲", "Cook", "Something slow", "c"},
                          {"🎲", "Play", "A board game", "d"}};
        e.overlay.resize(size);
        e.screen().grab();
        const QRectF screen(QPointF(0, 0), QSizeF(size));
        for (const char *r : {"sendToPhoneAndCloseUp", "breakNow", "tab0", "tab1"})
            EXPECT_TRUE(screen.contains(*e.screen().buttons().rect(r))) << r << " at " << size.width();
        EXPECT_TRUE(screen.contains(QRectF(e.screen().hold()->geometry())));
        // The widget is larger than the card it draws, as its geometry includes room for the
        // shadow. The margins come off before the card itself is measured.
        const QRect card = e.screen().briefCard()->geometry().marginsRemoved(BriefingView::shadowMargins());
        EXPECT_EQ(card.width(), 600);  // the main column gave up width first
        // At 1280 wide the card's right side may reach 1240 at most.
        EXPECT_LE(card.right(), size.width() - 40);
    }
}

TEST(EveningScreen, TheKeyboardPicksTheEditionAndReachesTheWaysOut) {
    Evening e;
    e.setUpEveningBrief();
    e.f.b().setBriefing("# Morning news");
    e.overlay.show();
    e.overlay.activateWindow();
    // Keys are sent to the application's focus widget, which is null until the window is active,
    // so nothing may be tapped before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.overlay));
    auto tap = [](int key) {
        // The focus widget is looked up for both events, so when a press moves the focus, the
        // release goes to the new holder.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent k(type, key, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &k);
        }
    };
    QStringList order;
    for (const PaintedButtons::Stop &s : e.screen().buttons().readingOrder())
        order << (s.child == e.screen().hold() ? "hold" : s.button);
    // The picker stands above the ways out, so it is read first.
    EXPECT_EQ(order, QStringList({"tab0", "tab1", "sendToPhoneAndCloseUp", "breakNow", "hold"}));
    EXPECT_EQ(e.screen().buttons().find("tab1")->accessibleName, "Morning Edition");
    // Focus starts on the screen itself with no button chosen, so the first Tab lands on tab0 and
    // the second on tab1.
    e.screen().setFocus(Qt::OtherFocusReason);
    tap(Qt::Key_Tab);
    tap(Qt::Key_Tab);
    EXPECT_EQ(e.screen().buttons().focused(), "tab1");
    tap(Qt::Key_Space);
    EXPECT_EQ(e.screen().edition(), 1);
    // The card has the other edition as soon as the key is handled; no grab or paint is needed in
    // between.
    EXPECT_EQ(e.screen().briefCard()->inputs().editionLabel, "MORNING EDITION");
    // From tab1 the next stop is the first way out, in line with the reading order above. Space
    // pressed the picker and Return presses this one, so both keys are covered.
    tap(Qt::Key_Tab);
    tap(Qt::Key_Return);
    EXPECT_EQ(e.f.app->calls, QStringList{"sendToPhoneAndCloseUp"});
}
