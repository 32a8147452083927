// The morning check-in: the progress it derives, the footer it offers, the focus it
// commits (and when it must not) and what its brief card is handed.
#include "engine/clock_text.h"
#include "screens/morning_figures.h"
#include "screens/morning_screen.h"
#include "screens/overlay_view.h"
#include "kit/checklist_toggle.h"
#include "kit/hold_to_unlock.h"
#include "tests/screens/screen_fixture.h"
#include "brief_reader/briefing_view.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QStringList items(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("Item %1").arg(i + 1);
    return out;
}

struct Morning_ {
    ScreenFixture f;
    OverlayView overlay{f.b(), *f.app, f.clock, f.opener, false};
    explicit Morning_(std::optional<MorningPeek> peek = std::nullopt) {
        overlay.resize(1280, 800);
        f.b().setStage(Stage::morning);
        f.b().setPeek(peek);
    }
    MorningScreen &screen() { return *dynamic_cast<MorningScreen *>(overlay.current()); }
    QStringList regions() {
        screen().grab();
        return screen().regions().names();
    }
    void click(const QString &region) {
        screen().grab();
        const auto r = screen().regions().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&screen(), Qt::LeftButton, {}, r->center().toPoint());
    }
    void type(const QString &text) {
        screen().grab();
        QTest::keyClicks(screen().focusField(), text);
    }
    QStringList todoTitles() {
        QStringList out;
        for (const DailyTodo &t : f.b().todos()) out << t.title + (t.isPinned ? "*" : "");
        return out;
    }
};
}  // namespace

TEST(MorningFigures, ProgressFromTheChecklistAndTheTicks) {
    struct Case {
        int count;
        QSet<int> ticks;
        qint64 left, total, done, percent;
        QString text;
    } cases[] = {
        {0, {}, 0, 1, 1, 100, "All set for today"},  // an empty checklist is done
        {7, {0, 2, 4}, 4, 7, 3, 43, "3 of 7 complete"},
        {8, {5}, 7, 8, 1, 13, "1 of 8 complete"},  // 12.5 rounds away from zero
        {3, {0, 1, 2}, 0, 3, 3, 100, "All set for today"},
        {3, {0, 7}, 2, 3, 1, 33, "1 of 3 complete"},  // a tick past the end counts for nothing
        {2, {}, 2, 2, 0, 0, "0 of 2 complete"},
    };
    for (const Case &c : cases) {
        const Morning::Progress p = Morning::progress(items(c.count), c.ticks);
        EXPECT_EQ(p.left, c.left) << c.count;
        EXPECT_EQ(p.total, c.total) << c.count;
        EXPECT_EQ(p.done, c.done) << c.count;
        EXPECT_EQ(p.percent, c.percent) << c.count;
        EXPECT_EQ(Morning::countText(p), c.text);
    }
}

TEST(MorningFigures, TheBuiltInEditionsLines) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime start(QDate(2026, 3, 11), QTime(0, 0), Qt::LocalTime);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(Morning::daylightSummary({7.2, 16.8}, start),
              "\u2600 " + en.toString(QTime(7, 12), QLocale::ShortFormat) + "\u2013" +
                  en.toString(QTime(16, 48), QLocale::ShortFormat));
    // The sun never reaches the house: noon to noon.
    const QString noon = en.toString(QTime(12, 0), QLocale::ShortFormat);
    EXPECT_EQ(Morning::daylightSummary({12, 12}, start), "\u2600 " + noon + "\u2013" + noon);
    // Hours and minutes only, also where the locale's short time has seconds.
    EXPECT_EQ(shortClockTime(QTime(7, 5, 30), QLocale::c()), "07:05");
    EXPECT_EQ(shortClockTime(QTime(7, 5, 30), QLocale(QLocale::German, QLocale::Germany)), "07:05");
    EXPECT_EQ(shortClockTime(QTime(19, 5), en), en.toString(QTime(19, 5), QLocale::ShortFormat));
    EXPECT_EQ(Morning::breakSummary(0), "Fresh slate \u2014 aim for outdoor light on your first break.");
    EXPECT_EQ(Morning::breakSummary(1), "1 breaks completed so far today.");
    EXPECT_EQ(Morning::breakSummary(4), "4 breaks completed so far today.");
    EXPECT_FALSE(Morning::roomCue({}).has_value());
    Brain::RoomStat kitchen;
    kitchen.title = "Kitchen";
    EXPECT_EQ(Morning::roomCue({kitchen, Brain::RoomStat{}}), std::optional<QString>("Home radar: Kitchen"));
    QLocale::setDefault(QLocale::c());
}

TEST(MorningFigures, TheEmptyBriefTextNamesTheFirstRuleThatHolds) {
    auto status = [](const char *state, const char *kind) {
        BriefStatus s;
        s.state = state;
        s.kind = kind;
        s.detail = "exit 2";
        return std::optional<BriefStatus>(s);
    };
    const QString scheduled = "Scheduled to run automatically each morning after 5:00 AM.";
    struct Case {
        bool script;
        std::optional<BriefStatus> status;
        QString text;
    } cases[] = {
        {false, status("failed", "morning"),
         "Want a custom AI newspaper? Click Copy Prompt above, paste into Claude/Grok/ChatGPT, then click Paste "
         "\u2014 or configure automatic runs in Settings \u203a Your AI."},
        {true, status("failed", "morning"), "Brief writer didn't finish (exit 2). Wrenfield will retry automatically."},
        {true, status("failed", "evening"), scheduled},
        {true, status("ok", "morning"), scheduled},
        {true, std::nullopt, scheduled},
    };
    for (const Case &c : cases) EXPECT_EQ(Morning::briefEmpty(c.script, c.status), c.text);
}

TEST(MorningScreen, TheFooterFollowsThePeekAndWhatIsLeft) {
    struct Case {
        std::optional<MorningPeek> peek;
        QSet<int> ticks;
        QStringList has, hasNot;
        QString status;
    } cases[] = {
        {std::nullopt, {0}, {"needLaptop"}, {"startWorkday", "closePeek"}, ""},
        {std::nullopt, {0, 1, 2, 3, 4, 5, 6}, {"startWorkday"}, {"needLaptop", "closePeek"}, ""},
        {MorningPeek::review, {0, 1, 2, 3, 4}, {"closePeek"}, {"needLaptop", "startWorkday"}, "2 items still open"},
        {MorningPeek::review, {0, 1, 2, 3, 4, 5}, {"closePeek"}, {}, "1 item still open"},
        {MorningPeek::review, {0, 1, 2, 3, 4, 5, 6}, {"closePeek"}, {}, ""},
        {MorningPeek::preview, {}, {"closePeek"}, {"needLaptop"}, "Preview mode \u2014 changes aren't saved."},
    };
    for (const Case &c : cases) {
        Morning_ m(c.peek);
        ASSERT_EQ(m.f.b().checklist().size(), 7);  // the built-in checklist
        m.f.b().setChecks(c.ticks);
        const QStringList names = m.regions();
        for (const QString &r : c.has) EXPECT_TRUE(names.contains(r)) << r.toStdString();
        for (const QString &r : c.hasNot) EXPECT_FALSE(names.contains(r)) << r.toStdString();
        EXPECT_EQ(m.screen().hold()->isVisibleTo(&m.screen()), !c.peek && c.ticks.size() < 7);
        if (c.peek) {
            EXPECT_EQ(Morning::peekStatus(*c.peek, Morning::progress(m.f.b().checklist(), c.ticks).left), c.status);
            EXPECT_EQ(Morning::peekButtonTitle(*c.peek),
                      *c.peek == MorningPeek::preview ? "Close Preview" : "Return to Workspace");
        }
    }
}

TEST(MorningScreen, ARowTogglesByHowItWasDrawn) {
    Morning_ m;
    m.click("row2");
    EXPECT_EQ(m.f.b().checks(), QSet<int>{2});
    m.click("row2");
    EXPECT_TRUE(m.f.b().checks().isEmpty());
    // A row drawn unticked stays a "tick" even when the model moved meanwhile.
    EXPECT_EQ(WFChecklist::toggled({1, 2}, 2, false), (QSet<int>{1, 2}));
    EXPECT_EQ(WFChecklist::toggled({1}, 2, true), QSet<int>{1});
    // Ticking the last open item swaps the footer at once.
    m.f.b().setChecks({0, 1, 2, 3, 4, 5});
    m.click("row6");
    EXPECT_TRUE(m.regions().contains("startWorkday"));
    m.click("startWorkday");
    EXPECT_EQ(m.f.app->calls, QStringList{"morningPassed"});
}

TEST(MorningScreen, ATypedFocusBecomesAPinnedToDoBeforeTheFooterActs) {
    // Return: trimmed, pinned, the field emptied.
    {
        Morning_ m;
        m.type("  Write the plan \t");
        QTest::keyClick(m.screen().focusField(), Qt::Key_Return);
        EXPECT_EQ(m.todoTitles(), QStringList{"Write the plan*"});
        EXPECT_EQ(m.overlay.focusDraft, "");
        EXPECT_EQ(m.screen().focusField()->text(), "");
        // The field gives way to the focus line.
        m.screen().grab();
        EXPECT_FALSE(m.screen().focusField()->isVisibleTo(&m.screen()));
    }
    // A blank draft adds nothing and stays.
    {
        Morning_ m;
        m.type("   ");
        QTest::keyClick(m.screen().focusField(), Qt::Key_Return);
        EXPECT_TRUE(m.f.b().todos().isEmpty());
        EXPECT_EQ(m.screen().focusField()->text(), "   ");
    }
    // Every footer control commits first, then calls the controller.
    for (const auto &[ticks, region, action] :
         {std::tuple{QSet<int>{}, QString("needLaptop"), QString("lookAway")},
          std::tuple{QSet<int>{0, 1, 2, 3, 4, 5, 6}, QString("startWorkday"), QString("morningPassed")}}) {
        Morning_ m;
        m.f.b().setChecks(ticks);
        QStringList seen;
        m.f.app->onAction = [&](const QString &name) { seen << name + ":" + QString::number(m.f.b().todos().size()); };
        m.type("Ship it");
        m.click(region);
        EXPECT_EQ(seen, QStringList{action + ":1"});
        EXPECT_EQ(m.todoTitles(), QStringList{"Ship it*"});
    }
}

TEST(MorningScreen, APreviewNeverAddsAToDo) {
    Morning_ m(MorningPeek::preview);
    m.type("Tomorrow's thing");
    QTest::keyClick(m.screen().focusField(), Qt::Key_Return);
    m.click("closePeek");
    EXPECT_TRUE(m.f.b().todos().isEmpty());
    EXPECT_EQ(m.f.app->calls, QStringList{"closePeek"});
    EXPECT_EQ(m.screen().focusField()->text(), "Tomorrow's thing");  // the draft stays in the field
    // A review is today's check-in: it commits.
    Morning_ r(MorningPeek::review);
    r.type("Today's thing");
    r.click("closePeek");
    EXPECT_EQ(r.todoTitles(), QStringList{"Today's thing*"});
}

TEST(MorningScreen, AnOpenToDoShowsAsTheTopFocusInsteadOfTheField) {
    Morning_ m;
    m.f.b().addTodo("Answer the review", false);
    m.screen().grab();
    EXPECT_FALSE(m.screen().focusField()->isVisibleTo(&m.screen()));
}

TEST(MorningScreen, TheFieldKeepsItsCursorWhileTheDayChanges) {
    Morning_ m;
    m.overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.overlay));
    QLineEdit *field = m.screen().focusField();
    field->setFocus();
    QTest::keyClicks(field, "abcdef");
    field->setCursorPosition(2);
    QLineEdit *before = field;
    m.f.b().setChecks({1});
    m.f.b().setBriefing("# News");
    m.screen().repaint();
    EXPECT_EQ(m.screen().focusField(), before);
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "abcdef");
}

TEST(MorningScreen, TheBriefCardGetsTheScriptsControlsOrTheChatOnes) {
    for (const auto &[script, writing] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        Morning_ m;
        if (script) m.f.app->script = QStringLiteral("/tmp/brief.sh");
        m.f.b().setBriefRunning(writing);
        m.f.b().setBriefMsg("Copied.");
        m.f.app->events[0] = {DayEvent{"Standup", "Work", "work/mine", "9:00 AM\u201310:00 AM"}};
        m.overlay.show();
        const BriefingInputs &in = m.screen().briefCard()->inputs();
        EXPECT_EQ(bool(in.onRefresh), script && !writing);
        EXPECT_EQ(bool(in.onCopyPrompt), !script);
        EXPECT_EQ(bool(in.onPaste), !script);
        EXPECT_EQ(in.writing, writing);
        EXPECT_EQ(in.maxHeight, 740);
        EXPECT_EQ(in.editionLabel, "MORNING EDITION");
        EXPECT_EQ(in.statusBanner, "Copied.");
        EXPECT_EQ(in.empty, m.screen().briefEmpty());
        ASSERT_EQ(in.fallbackEvents.size(), 1);
        EXPECT_EQ(in.fallbackEvents[0].value("title"), "Standup");
        EXPECT_EQ(in.fallbackEvents[0].value("when"), "9:00 AM\u201310:00 AM");
        EXPECT_EQ(in.fallbackBreakSummary, "Fresh slate \u2014 aim for outdoor light on your first break.");
        m.f.app->calls.clear();
        if (in.onRefresh) in.onRefresh();
        if (in.onCopyPrompt) in.onCopyPrompt();
        if (in.onPaste) in.onPaste();
        EXPECT_EQ(m.f.app->calls, script ? (writing ? QStringList{} : QStringList{"rewriteBriefing"})
                                         : QStringList({"copyBriefRequest", "pasteBrief"}));
        m.overlay.hide();
    }
}

TEST(MorningScreen, TheWaysOutStayWholeAndTheBriefGivesUpWidthFirst) {
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1728, 1117)}) {
        Morning_ m;
        m.overlay.resize(size);
        m.screen().grab();
        const QRectF screen(QPointF(0, 0), QSizeF(size));
        EXPECT_TRUE(screen.contains(m.screen().cardRect())) << size.width();
        EXPECT_TRUE(screen.contains(*m.screen().regions().rect("needLaptop"))) << size.width();
        EXPECT_TRUE(screen.contains(QRectF(m.screen().hold()->geometry()))) << size.width();
        const QRect brief = m.screen().briefCard()->geometry().marginsRemoved(BriefingView::shadowMargins());
        EXPECT_LE(brief.right(), size.width() - 40) << size.width();
        EXPECT_EQ(brief.width(), qMin(660, size.width() - 80 - 32 - 520)) << size.width();
        EXPECT_GE(brief.left(), m.screen().cardRect().right());
    }
}
