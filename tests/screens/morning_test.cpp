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

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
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
        return screen().buttons().names();
    }
    void click(const QString &region) {
        screen().grab();
        const auto r = screen().buttons().rect(region);
        ASSERT_TRUE(r.has_value()) << region.toStdString();
        QTest::mouseClick(&screen(), Qt::LeftButton, {}, r->center().toPoint());
    }
    void type(const QString &text) {
        screen().grab();
        QTest::keyClicks(screen().focusField(), text);
    }
    // Shows the overlay in an active window, as the check-in comes up at 05:00.
    void showActive() {
        overlay.show();
        overlay.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&overlay));
    }
    QStringList todoTitles() {
        QStringList out;
        for (const DailyTodo &t : f.b().todos()) out << t.title + (t.isPinned ? "*" : "");
        return out;
    }
};
// A paint device that draws nothing and counts what it is asked to draw.
class CountingDevice : public QPaintDevice {
public:
    explicit CountingDevice(QSize size) : size_(size) {}
    struct Engine : QPaintEngine {
        int texts = 0, paths = 0, images = 0;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawTextItem(const QPointF &, const QTextItem &t) override {
            ++texts;
            drawn << t.text();
        }
        QStringList drawn;
        void drawPath(const QPainterPath &) override { ++paths; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++paths; }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++images; }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++images; }
        Type type() const override { return User; }
    } engine;
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
            case PdmDepth: return 32;
            default: return 1;
        }
    }

private:
    QSize size_;
};

// Sends a key to whatever has the focus, as typing does.
void key(int k, QEvent::Type type) {
    QWidget *to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QKeyEvent e(type, k, Qt::NoModifier, k == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(to, &e);
}
void tap(int k) {
    key(k, QEvent::KeyPress);
    key(k, QEvent::KeyRelease);
}
// The keyboard's stop on the screen: the focused button of the screen or of its brief
// card, "field" or "hold".
QString stop(MorningScreen &screen) {
    QWidget *f = QApplication::focusWidget();
    if (f == screen.focusField()) return QStringLiteral("field");
    if (f == screen.hold()) return QStringLiteral("hold");
    if (f == screen.briefCard()) return screen.briefCard()->buttons().focused();
    if (f == &screen && screen.buttons().ringShown()) return screen.buttons().focused();
    return QStringLiteral("elsewhere");
}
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
    const QLocale en(QLocale::English, QLocale::UnitedStates);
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
        {std::nullopt, {0, 1, 2, 3, 4, 5}, {"needLaptop"}, {"startWorkday", "closePeek"}, ""},  // one left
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

// The progress bar's fill runs from amber at its left end to mint at its right.
TEST(MorningScreen, TheBarFillsFromAmberToMint) {
    Morning_ m;
    QSet<int> all;  // the built-in checklist, every item ticked
    for (int i = 0; i < m.f.b().checklist().size(); ++i) all << i;
    m.f.b().setChecks(all);
    const QImage img = m.screen().grab().toImage();
    ASSERT_EQ(m.screen().shownFraction(), 1);
    const QRectF bar = m.screen().currentLayout().bar;
    const QColor left = img.pixelColor(qRound(bar.left() + 4), qRound(bar.center().y()));
    const QColor right = img.pixelColor(qRound(bar.right() - 4), qRound(bar.center().y()));
    EXPECT_GT(left.red(), right.red() + 60);  // amber's red against mint's
    EXPECT_GT(right.blue(), left.blue() + 60);
}

// A ticked row is struck through along its text, and only along it.
TEST(MorningScreen, ATickedRowIsStruckThroughAlongItsText) {
    Morning_ m;
    m.f.b().setChecks({0});
    const QImage img = m.screen().grab().toImage();
    const Morning::Layout::Row &row = m.screen().currentLayout().rows.at(0);
    ASSERT_TRUE(row.ticked);
    ASSERT_LT(row.text.block.width + 30, row.text.width) << "a text shorter than its room";
    const int y = int(row.rect.center().y() + 0.5);
    const auto light = [&](qreal x) {
        const QColor c = img.pixelColor(qRound(x), y);
        return c.red() + c.green() + c.blue();
    };
    const int fill = light(row.rect.right() - 12);
    const qreal x0 = row.text.at.x(), x1 = x0 + row.text.block.width;
    for (qreal x = x0 + 1; x <= x1 - 1; x += 1) EXPECT_GT(light(x), fill + 40) << "x " << x;
    EXPECT_EQ(light(x1 + 6), fill) << "past the text's end";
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
        EXPECT_EQ(m.screen().focusField()->text(), "");
        // The field gives way to the focus line.
        m.screen().grab();
        EXPECT_FALSE(m.screen().focusField()->isVisibleTo(&m.screen()));
    }
    // A draft waits while the screen is put aside, and comes back with it.
    {
        Morning_ m;
        m.type("Write the plan");
        m.f.b().setStage(Stage::workReady);
        m.f.b().setStage(Stage::morning);
        EXPECT_EQ(m.screen().focusField()->text(), "Write the plan");
        EXPECT_TRUE(m.f.b().todos().isEmpty());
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
        m.f.app->lacks[0] = {LeftOutEvents{"/cal/busy", "Busy", 4999, 2}};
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
        EXPECT_EQ(in.fallbackLacks,
                  "Not all of the day is listed. Of calendar \"Busy\": 2 events past its share of a day's list (4999 "
                  "listed).");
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
        EXPECT_TRUE(screen.contains(*m.screen().buttons().rect("needLaptop"))) << size.width();
        EXPECT_TRUE(screen.contains(QRectF(m.screen().hold()->geometry()))) << size.width();
        const QRect brief = m.screen().briefCard()->geometry().marginsRemoved(BriefingView::shadowMargins());
        EXPECT_LE(brief.right(), size.width() - 40) << size.width();
        EXPECT_EQ(brief.width(), qMin(660, size.width() - 80 - 32 - 520)) << size.width();
        EXPECT_GE(brief.left(), m.screen().cardRect().right());
        EXPECT_TRUE(m.screen().briefCard()->isVisibleTo(&m.screen())) << size.width();
    }
    // Narrower than the card and the least brief, the brief is left out.
    Morning_ m;
    m.overlay.resize(951, 800);
    m.screen().grab();
    EXPECT_FALSE(m.screen().briefCard()->isVisibleTo(&m.screen()));
}

// The list keeps the place it last showed: once the window is tall enough for the whole
// list it shows it from the top, and stays there when the window is made short again.
TEST(MorningScreen, AListThatFitsOnceStartsFromItsTopAfterwards) {
    Morning_ m;
    const auto sizeTo = [&](int h) {
        m.overlay.resize(1280, h);
        m.overlay.grab();
        return m.screen().currentLayout();
    };
    Morning::Layout l = sizeTo(640);
    ASSERT_GT(l.listContent, l.list.height());
    const QPointF at = l.list.center();
    QWheelEvent down(at, m.screen().mapToGlobal(at), QPoint(), QPoint(0, -2400), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&m.screen(), &down);
    ASSERT_GT(m.screen().currentLayout().scroll, 0);
    EXPECT_EQ(sizeTo(800).scroll, 0);
    EXPECT_EQ(sizeTo(640).scroll, 0);
}

TEST(MorningScreen, TheFieldsBlinkingCursorRepaintsTheFieldAlone) {
    Morning_ m;
    m.f.b().setTodos({});
    m.showActive();
    MorningScreen &screen = m.screen();
    QLineEdit *field = screen.focusField();
    ASSERT_TRUE(field->isVisible());
    // The check-in opens with the focus on itself, without a ring and without a cursor
    // blinking in the field; a click puts the cursor there.
    EXPECT_TRUE(screen.hasFocus());
    EXPECT_FALSE(screen.buttons().ringShown());
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(10, field->height() / 2));
    ASSERT_TRUE(field->hasFocus());
    // What the screen draws for a repaint of the field's rectangle (the blink's, at most):
    // nothing of the card's texts or the checklist's emoji, against a whole paint.
    CountingDevice blink(screen.size()), whole(screen.size());
    screen.render(&blink, QPoint(), QRegion(field->geometry()), {});
    screen.render(&whole, QPoint(), QRegion(screen.rect()), {});
    EXPECT_EQ(blink.engine.texts, 0) << blink.engine.drawn.join("|").toStdString();
    EXPECT_GT(whole.engine.texts, 10);
    // A part painted alone comes out as the whole paint has it.
    QImage all(screen.size(), QImage::Format_ARGB32_Premultiplied);
    all.fill(Qt::transparent);
    screen.render(&all, QPoint(), QRegion(), {});
    const Morning::Layout &l = screen.currentLayout();
    for (const QRect part : {field->geometry(), l.bar.toAlignedRect().adjusted(-2, -2, 2, 2),
                             l.rows[2].rect.toAlignedRect(), l.card.toAlignedRect().adjusted(-3, 40, 3, -40),
                             screen.hold()->geometry()}) {
        QImage again = all.copy();
        QPainter p(&again);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(part, Qt::transparent);
        p.end();
        screen.render(&again, part.topLeft(), QRegion(part), {});
        EXPECT_EQ(again, all) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
    // And the blink asks for no more than the field.
    struct Regions : QObject {
        QRegion seen;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint) seen += static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } regions;
    screen.repaint();
    screen.installEventFilter(&regions);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !regions.seen.isEmpty(); }, 3000));  // the next blink
    EXPECT_TRUE(QRegion(field->geometry()).contains(regions.seen.boundingRect())) << regions.seen.boundingRect().x();
    screen.removeEventFilter(&regions);
}

TEST(MorningScreen, TheProgressBarSpringsToEachTickAndThenStandsStill) {
    Morning_ m;
    m.showActive();
    MorningScreen &screen = m.screen();
    ASSERT_EQ(screen.shownFraction(), 0);
    ASSERT_FALSE(screen.barMoving());
    m.click("row0");
    ASSERT_EQ(m.f.b().checks(), QSet<int>{0});
    // It moves from where it stood...
    EXPECT_TRUE(screen.barMoving());
    EXPECT_LT(screen.shownFraction(), 1.0 / 7);
    // ...lands exactly on the progress, never past it, and then nothing runs.
    qreal most = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        most = qMax(most, screen.shownFraction());
        return !screen.barMoving();
    }));
    EXPECT_LE(most, 1.0 / 7);
    EXPECT_DOUBLE_EQ(screen.shownFraction(), 1.0 / 7);
    EXPECT_FALSE(screen.barMoving());
    // A screen not on show (or drawn to an image) stands at the settled value at once.
    m.overlay.hide();
    m.f.b().setChecks({0, 1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(screen.barMoving());
    EXPECT_EQ(screen.shownFraction(), 1.0);
}

TEST(MorningScreen, TheKeyboardAloneStartsTheDay) {
    // Tab walks from the first row; Shift+Tab rounds to the last stops, the brief card's
    // chips, and on to "Start Workday"; Enter presses it.
    {
        Morning_ m;
        m.f.b().setChecks({0, 1, 2, 3, 4, 5, 6});
        m.showActive();
        MorningScreen &screen = m.screen();
        ASSERT_TRUE(screen.hasFocus());
        tap(Qt::Key_Tab);
        EXPECT_EQ(screen.buttons().focused(), "row0");
        QStringList back;
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Backtab, QEvent::KeyPress);  // Shift+Tab
            back << stop(screen);
        }
        EXPECT_EQ(back, QStringList({"paste", "copyPrompt", "startWorkday"}));
        EXPECT_TRUE(screen.buttons().ringShown());
        EXPECT_EQ(screen.buttons().find("startWorkday")->accessibleName, "Start Workday");
        tap(Qt::Key_Return);
        EXPECT_EQ(m.f.app->calls, QStringList{"morningPassed"});
    }
    // With items open: the rows, the field, "Need Laptop 5m", the skip hold, the brief card;
    // Shift+Tab back.
    Morning_ m;
    m.f.b().setChecks({0});
    m.showActive();
    MorningScreen &screen = m.screen();
    QStringList order;
    for (const PaintedButtons::Stop &s : screen.buttons().readingOrder())
        order << (s.child == screen.focusField()  ? "field"
                  : s.child == screen.hold()      ? "hold"
                  : s.child == screen.briefCard() ? "brief card"
                                                  : s.button);
    EXPECT_EQ(order, QStringList({"row0", "row1", "row2", "row3", "row4", "row5", "row6", "field", "needLaptop", "hold",
                                  "brief card"}));
    screen.focusField()->setFocus(Qt::MouseFocusReason);  // typed a focus, then on with Tab
    tap(Qt::Key_Tab);
    tap(Qt::Key_Tab);
    ASSERT_TRUE(screen.hold()->hasFocus());
    key(Qt::Key_Backtab, QEvent::KeyPress);  // Shift+Tab
    EXPECT_EQ(screen.buttons().focused(), "needLaptop");
    tap(Qt::Key_Tab);
    ASSERT_TRUE(screen.hold()->hasFocus());
    // A hold of Space short of three seconds does nothing; the whole three seconds skip.
    key(Qt::Key_Space, QEvent::KeyPress);
    m.f.clock.advance(2.9);
    screen.hold()->poll();
    key(Qt::Key_Space, QEvent::KeyRelease);
    m.f.clock.advance(0.5);  // the key stays up
    screen.hold()->poll();
    EXPECT_FALSE(screen.hold()->pressing());
    EXPECT_TRUE(m.f.app->calls.isEmpty());
    key(Qt::Key_Space, QEvent::KeyPress);
    m.f.clock.advance(3.0);
    screen.hold()->poll();
    EXPECT_EQ(m.f.app->calls, QStringList{"morningPassed"});
    // Space on a row ticks it as drawn.
    m.f.app->calls.clear();
    screen.focusField()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab, QEvent::KeyPress);
    EXPECT_EQ(screen.buttons().focused(), "row6");
    tap(Qt::Key_Space);
    EXPECT_EQ(m.f.b().checks(), (QSet<int>{0, 6}));
}

TEST(MorningScreen, TheBriefCardsChipsFollowTheCheckInInTheKeyboardsWalk) {
    Morning_ m;
    m.f.b().setChecks({0});
    m.showActive();
    MorningScreen &screen = m.screen();
    ASSERT_EQ(screen.briefCard()->chipTitles(), QStringList({"Copy Prompt", "Paste"}));
    screen.hold()->setFocus(Qt::TabFocusReason);
    QStringList walk;
    for (int i = 0; i < 3; ++i) {
        tap(Qt::Key_Tab);
        walk << stop(screen);
    }
    EXPECT_EQ(walk, QStringList({"copyPrompt", "paste", "row0"}));
    walk.clear();
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Backtab, QEvent::KeyPress);  // Shift+Tab
        walk << stop(screen);
    }
    EXPECT_EQ(walk, QStringList({"paste", "copyPrompt", "hold"}));
    // Enter or Space on a chip does what a click does.
    tap(Qt::Key_Tab);
    ASSERT_TRUE(screen.briefCard()->buttons().ringShown());
    tap(Qt::Key_Return);
    tap(Qt::Key_Tab);
    tap(Qt::Key_Space);
    EXPECT_EQ(m.f.app->calls, QStringList({"copyBriefRequest", "pasteBrief"}));
}
