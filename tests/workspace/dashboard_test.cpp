// The workspace and its cards: what each shows for the day model, and what its controls do.
#include "tests/screens/screen_fixture.h"
#include "tests/support/stepped_animations.h"
#include "brief_reader/brief_page.h"
#include "brief_reader/briefing_view.h"
#include "workspace/dashboard/balance_card.h"
#include "workspace/dashboard/dashboard.h"
#include "workspace/dashboard/dial_face.h"
#include "workspace/dashboard/ritual_card.h"
#include "workspace/dashboard/stage_card.h"
#include "workspace/dashboard/today_plan_column.h"
#include "workspace/dashboard/todo_card.h"
#include "workspace/dashboard/todo_list.h"
#include "workspace/dashboard/todo_row.h"
#include "platform/opener/recording_opener.h"
#include "kit/checklist_toggle.h"
#include "kit/painted_buttons.h"
#include "kit/fonts.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using StageTexts::StageFacts;

namespace {
void paint(QWidget &w) {
    QImage img(w.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    w.render(&p);
}

// Clicks the named painted button of `host`.
void click(QWidget &host, const QString &name) {
    const PaintedButtons *buttons = PaintedButtons::of(&host);
    ASSERT_TRUE(buttons);
    const std::optional<QRectF> r = buttons->rect(name);
    ASSERT_TRUE(r) << name.toStdString();
    QTest::mouseClick(&host, Qt::LeftButton, {}, r->center().toPoint());
}

Catalog balanceCatalog() {
    Catalog c;
    c.categories = {{"outdoors", {2, 5}}, {"rest", {8, 9}}, {"quiet", {1, 3}}, {"zero", {0, 3}}, {"home", {1, 3}}};
    auto act = [](const QString &id, const QString &cat) {
        Activity a = activity(id, cat);
        a.emoji = QStringLiteral("🚶");
        return a;
    };
    Activity off = act("nap", "quiet");
    off.off = true;
    Activity room = act("clean-kitchen", "home");
    room.groups = QStringList{QStringLiteral("clean")};
    c.activities = {act("walk", "outdoors"), act("stretch", "rest"), off, act("zeroed", "zero"), room};
    c.checklist = QStringList{"Water", "Light", "Plan"};
    return c;
}

Done record(const QString &id, const QString &cat, const QDateTime &at, std::optional<bool> completed,
            std::optional<bool> skipped = std::nullopt, double mins = 20) {
    Done d;
    d.id = id;
    d.category = cat;
    d.at = at;
    d.completed = completed;
    d.skipped = skipped;
    d.mins = mins;
    return d;
}
}  // namespace

// ---- live stage card ---------------------------------------------------------------

// The workspace at its ideal size, shown and exposed; none when it was not exposed.
std::unique_ptr<Dashboard> shownDashboard(ScreenFixture &fx, RecordingOpener &opener) {
    auto dash = std::make_unique<Dashboard>(fx.b(), *fx.app, fx.clock, &opener);
    dash->resize(Dashboard::idealSize);
    dash->show();
    if (!QTest::qWaitForWindowExposed(dash.get())) return nullptr;
    return dash;
}

TEST(StageCard, CentreAndTintFollowStageModeWarningAndLock) {
    struct Case {
        const char *name;
        StageFacts f;
        double left;
        QString icon, main, caption;
        QColor tint;
    };
    auto facts = [](Stage s, bool elastic) {
        StageFacts f;
        f.stage = s;
        f.elastic = elastic;
        f.workLen = 25 * 60;
        f.remaining = 600;
        return f;
    };
    StageFacts classicReady = facts(Stage::workReady, false);
    StageFacts elasticEarly = facts(Stage::workReady, true);
    StageFacts elasticSettled = elasticEarly;
    elasticSettled.morningSettled = true;
    StageFacts cooking = elasticSettled;
    cooking.agent = AgentStatus::cooking;
    StageFacts warned = facts(Stage::working, true);
    warned.warning = 12;
    StageFacts warnedBreak = facts(Stage::onBreak, true);
    warnedBreak.warning = 12;
    StageFacts resetDay = classicReady;
    resetDay.lock = DayLock::reset();
    StageFacts capacity = classicReady;
    capacity.lock = DayLock::capacity(14);
    StageFacts snoozed = facts(Stage::working, true);
    snoozed.snoozed = true;
    const Case cases[] = {
        {"classic ready", classicReady, 0, "", "25:00", "READY", WFTheme::mint},
        {"elastic before check-in", elasticEarly, 0, "sun.horizon.fill", "Ready", "", WFTheme::mint},
        {"elastic settled", elasticSettled, 0, "sparkles", "~25m", "BREAK WINDOW", WFTheme::mint},
        {"agents cooking", cooking, 0, "bolt.fill", "~10m", "AGENT RUNWAY", WFTheme::amber},
        {"warning while working", warned, 0, "hourglass", "12s", "STEPPING AWAY", WFTheme::coral},
        {"warning on a break stays mint", warnedBreak, 90, "", "1:30", "LEFT ON BREAK", WFTheme::mint},
        {"reset day", resetDay, 0, "leaf.fill", "Reset", "", WFTheme::mint},
        {"capacity lock", capacity, 0, "sun.horizon.fill", "Ready", "", WFTheme::mint},
        {"snoozed block counts down", snoozed, 61.2, "", "1:02", "WORK BLOCK", WFTheme::mint},
        {"paused classic", facts(Stage::workPaused, false), 0, "pause.fill", "10:00", "", WFTheme::mint},
        {"paused elastic", facts(Stage::workPaused, true), 0, "pause.fill", "Paused", "", WFTheme::mint},
    };
    for (const Case &c : cases) {
        const QColor tint = LiveStageCard::tintOf(c.f);
        EXPECT_EQ(tint, c.tint) << c.name;
        const LiveStageCard::Centre ce = LiveStageCard::centreOf(c.f, c.left, tint, 5, 25, std::nullopt);
        EXPECT_EQ(ce.icon, c.icon) << c.name;
        EXPECT_EQ(ce.main, c.main) << c.name;
        EXPECT_EQ(ce.caption, c.caption) << c.name;
        EXPECT_EQ(WFFont::pixelSizeOf(DialFace::centreOf(ce).mainFont), ce.mainSize) << c.name;
    }
    // A break without an activity shows the leaf sign; the runway is clamped at the top too.
    EXPECT_EQ(LiveStageCard::centreOf(facts(Stage::onBreak, false), 0, WFTheme::mint, 5, 25, std::nullopt).emoji,
              QStringLiteral("\U0001F33F"));
    EXPECT_EQ(LiveStageCard::centreOf(cooking, 0, WFTheme::amber, 60, 25, std::nullopt).main, QStringLiteral("~45m"));
}

TEST(StageCard, FactsOfTheStageShowWhatAllTheFactsShow) {
    // The card reads only what its stage shows; over every stage, mode and reading, with
    // and without the day's lock, its texts, dial and tint are those of all the facts.
    ScreenFixture fx;
    Brain &b = fx.b();
    Activity walk = activity(QStringLiteral("walk"), QStringLiteral("outdoors"));
    walk.name = QStringLiteral("Brisk walk");
    b.setAct(walk);
    b.setChecks({0});
    const auto same = [](const LiveStageCard::Centre &x, const LiveStageCard::Centre &y) {
        return x.icon == y.icon && x.emoji == y.emoji && x.iconSize == y.iconSize && x.iconColor == y.iconColor &&
               x.main == y.main && x.mainSize == y.mainSize && x.mainRoundedBold == y.mainRoundedBold &&
               x.mainColor == y.mainColor && x.caption == y.caption && x.smallCaption == y.smallCaption &&
               x.captionColor == y.captionColor;
    };
    const std::function<void()> days[] = {
        [&] { b.setWorkEnd(24); },
        [&] { b.setWorkEnd(0); },  // the evening lock
        [&] { b.setMorningDone(true); },
        [&] { b.setLockOff(true); },
    };
    int locked = 0;
    for (const auto &day : days) {
        day();
        for (int stage = 0; stage <= int(Stage::evening); ++stage)
            for (const bool elastic : {false, true})
                for (const bool snoozed : {false, true})
                    for (const auto warning : {std::optional<qint64>(), std::optional<qint64>(7)})
                        for (const AgentStatus agent : {AgentStatus::idle, AgentStatus::cooking}) {
                            b.setStage(Stage(stage));
                            b.setWorkMode(elastic ? QStringLiteral("elastic") : QStringLiteral("classic"));
                            b.setSnoozed(snoozed);
                            b.setMicrowaveWarningLeft(warning);
                            b.setAgentState(AgentRunwayState(agent, {}, 40, std::nullopt, fx.clock.now()));
                            const StageFacts all = StageFacts::of(b), shown = StageFacts::ofStage(b);
                            locked += all.lock.has_value();
                            const std::string at = "stage " + std::to_string(stage) + (elastic ? " elastic" : "") +
                                                   (snoozed ? " snoozed" : "") + (warning ? " warned" : "") +
                                                   (agent == AgentStatus::cooking ? " cooking" : "");
                            EXPECT_EQ(StageTexts::headline(shown), StageTexts::headline(all)) << at;
                            EXPECT_EQ(StageTexts::subtitle(shown), StageTexts::subtitle(all)) << at;
                            EXPECT_EQ(StageTexts::dialProgress(shown, 100), StageTexts::dialProgress(all, 100)) << at;
                            EXPECT_EQ(LiveStageCard::tintOf(shown), LiveStageCard::tintOf(all)) << at;
                            EXPECT_TRUE(same(LiveStageCard::centreOf(shown, 100, WFTheme::mint, 5, 5, std::nullopt),
                                             LiveStageCard::centreOf(all, 100, WFTheme::mint, 5, 5, std::nullopt)))
                                << at;
                            // A ready day's buttons read the lock and the morning: read there.
                            if (Stage(stage) == Stage::workReady) {
                                EXPECT_EQ(shown.lock, all.lock) << at;
                                EXPECT_EQ(shown.morningSettled, all.morningSettled) << at;
                            }
                        }
    }
    EXPECT_GT(locked, 0) << "no state with the day locked";
}

TEST(StageCard, ButtonsByStageCallTheController) {
    ScreenFixture fx;
    fx.b().setLockOff(true);
    LiveStageCard card(fx.b(), *fx.app, fx.clock);
    card.resize(card.sizeHint());
    struct Case {
        Stage stage;
        bool elastic;
        bool locked;  // by the evening
        QStringList titles;
        QString action;  // the first button's
    };
    // The lengths set unlike each other: 5-minute sprints, 25-minute breaks.
    const Case cases[] = {
        {Stage::workReady, false, false, {"Start 5m Sprint"}, "startWork"},
        {Stage::workReady, false, true, {"Spin a 25m Break"}, "breakNow"},
        {Stage::workReady, true, false, {"Spin a Break Now"}, "breakNow"},  // the lock is off: settled
        {Stage::working, false, false, {"Spin Break", "Pause"}, "breakNow"},
        {Stage::workPaused, false, false, {"Resume Work"}, "startWork"},
        {Stage::onBreak, false, false, {"Show Break Screen"}, "showOverlay"},
        {Stage::breakDone, false, false, {"Check In & Continue"}, "showOverlay"},
        {Stage::evening, false, false, {"Open Full Screen"}, "showOverlay"},
    };
    for (const Case &c : cases) {
        fx.b().setLockOff(!c.locked);
        fx.b().setWorkEnd(c.locked ? 0 : 24);
        fx.b().setWorkMode(c.elastic ? QStringLiteral("elastic") : QStringLiteral("classic"));
        fx.b().setStage(c.stage);
        const LiveStageCard::Readout r = card.readout(fx.clock.now());
        QStringList titles;
        for (const auto &b : r.buttons) titles << b.title;
        EXPECT_EQ(titles, c.titles) << int(c.stage);
        EXPECT_EQ(r.workAnyway, c.locked);
        // Idle agents and a settled morning: the dial offers the break's window.
        if (c.elastic && c.stage == Stage::workReady) EXPECT_EQ(r.centre.main, QStringLiteral("~25m"));
        card.refresh();
        fx.app->calls.clear();
        click(card, r.buttons.first().name);
        EXPECT_EQ(fx.app->count(c.action), 1) << int(c.stage);
    }
}

TEST(StageCard, ANewSprintOrBreakLengthIsShownAtTheNextRefresh) {
    ScreenFixture fx;
    fx.b().setWorkMode(QStringLiteral("classic"));
    fx.b().setStage(Stage::workReady);
    LiveStageCard card(fx.b(), *fx.app, fx.clock);
    card.refresh();
    ASSERT_EQ(card.shown().buttons.first().title, QStringLiteral("Start 5m Sprint"));
    fx.b().setWorkMin(12);
    card.refresh();
    EXPECT_EQ(card.shown().buttons.first().title, QStringLiteral("Start 12m Sprint"));
    fx.b().setWorkEnd(0);  // locked for the evening
    card.refresh();
    ASSERT_EQ(card.shown().buttons.first().title, QStringLiteral("Spin a 25m Break"));
    fx.b().setBreakMin(7);
    card.refresh();
    EXPECT_EQ(card.shown().buttons.first().title, QStringLiteral("Spin a 7m Break"));
}

TEST(StageCard, MeetingChipOnlyBeforeMidnightWithItsTitleAsText) {
    ScreenFixture fx;
    LiveStageCard card(fx.b(), *fx.app, fx.clock);
    const QDateTime now = fx.clock.now();
    fx.app->meeting = Meeting{now.addSecs(3600), now.addSecs(5400), QStringLiteral("<b>Plan</b> & review")};
    LiveStageCard::Readout r = card.readout(now);
    ASSERT_TRUE(r.meetingTime);
    EXPECT_EQ(r.meetingHelp, QStringLiteral("Next meeting: <b>Plan</b> & review"));
    fx.app->meeting->title = std::nullopt;
    EXPECT_EQ(card.readout(now).meetingHelp, QStringLiteral("Next meeting: Meeting"));
    // Tomorrow's first meeting is no chip today.
    const QDateTime tomorrow = fx.b().cal().startOfDay(now).addSecs(86400 + 9 * 3600);
    fx.app->meeting = Meeting{tomorrow, tomorrow.addSecs(600), QStringLiteral("Standup")};
    EXPECT_FALSE(card.readout(now).meetingTime);
}

// ---- today's balance --------------------------------------------------------------

TEST(BalanceCard, RowsPipsAndTheClosingLine) {
    ScreenFixture fx(balanceCatalog());
    const QDateTime t = fx.clock.now().addSecs(-3600);
    fx.b().setHistory({record("walk", "outdoors", t, true), record("walk", "outdoors", t.addSecs(60), true),
                       record("walk", "outdoors", t.addSecs(120), std::nullopt),  // no outcome yet
                       record("stretch", "rest", t.addSecs(180), true, true),     // skipped
                       record("nap", "quiet", t.addSecs(240), true), record("gone", "rest", t.addSecs(300), false)});
    BalanceCard card(fx.b());
    BalanceCard::Readout r = card.readout();
    QStringList keys;
    for (const auto &row : r.rows) keys << row.key;
    // Aim 0 and every activity switched off: no row.
    EXPECT_EQ(keys, (QStringList{"home", "outdoors", "rest"}));
    const BalanceCard::Row &out = r.rows[1];
    EXPECT_EQ(out.title, QStringLiteral("Outdoors"));
    EXPECT_EQ(out.color, fromModel(fx.b().tint("outdoors")));
    EXPECT_EQ(out.done, 3);  // the record without an outcome counts here
    EXPECT_EQ(out.pips, 2);
    EXPECT_EQ(out.filled, 2);
    EXPECT_EQ(out.plus, QStringLiteral("+1"));
    const BalanceCard::Row &rest = r.rows[2];
    EXPECT_EQ(rest.pips, 5);  // aim 8: five pips
    EXPECT_EQ(rest.done, 1);  // the skipped record counts for nothing
    EXPECT_TRUE(rest.plus.isEmpty());
    EXPECT_EQ(r.blocks, QStringLiteral("5/14 blocks"));
    EXPECT_EQ(r.tiles[0].value, QStringLiteral("4"));       // the record without an outcome is not done
    EXPECT_EQ(r.tiles[2].value, QStringLiteral("\u2013"));  // the last record ends the run
    // A removed activity still shows as the last break, by its id.
    ASSERT_TRUE(r.last);
    EXPECT_EQ(r.last->emoji, QStringLiteral("\u2713"));
    EXPECT_TRUE(r.last->text.startsWith(QStringLiteral("Last: gone \u00b7 ")));
    // Live cleaning replaces the last line, one row per member in order.
    fx.b().setHouseLive({{"Sam", "Kitchen"}, {"Ana", "Bath"}});
    r = card.readout();
    EXPECT_EQ(r.live, (QStringList{"Sam is cleaning Kitchen", "Ana is cleaning Bath"}));
}

// The closing line names the last break taken: a skipped one is no break.
TEST(BalanceCard, TheLastLineNamesTheLastBreakNotASkippedOne) {
    ScreenFixture fx(balanceCatalog());
    const QDateTime t = fx.clock.now().addSecs(-3600);
    const Done walk = record("walk", "outdoors", t, true);
    const struct {
        const char *what;
        QList<Done> history;
        std::optional<QString> last;  // the line's start; none: no line
    } cases[] = {
        {"the last record skipped", {walk, record("stretch", "rest", t.addSecs(60), true, true)}, "Last: walk \u00b7 "},
        {"the last record not skipped",
         {walk, record("stretch", "rest", t.addSecs(60), true, false)},
         "Last: stretch \u00b7 "},
        {"only skipped records", {record("stretch", "rest", t, true, true)}, std::nullopt},
    };
    BalanceCard card(fx.b());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fx.b().setHistory(c.history);
        card.refresh();
        EXPECT_EQ(card.layout().closing.size(), c.last ? 1 : 0) << "laid out again for what it now shows";
        const BalanceCard::Readout r = card.readout();
        ASSERT_EQ(r.last.has_value(), c.last.has_value());
        if (c.last) {
            EXPECT_TRUE(r.last->text.startsWith(*c.last)) << r.last->text.toStdString();
        }
    }
}

TEST(BalanceCard, TheRowsHideOnlyOnARestDayBeforeItsFirstBreak) {
    const struct {
        const char *what;
        QDate day;  // 2026-03-14 is a Saturday
        qint64 workEnd;
        int breaks;
        bool showRows;
    } cases[] = {
        {"a rest day before its first break", QDate(2026, 3, 14), 24, 0, false},
        {"a rest day with a break", QDate(2026, 3, 14), 24, 1, true},
        {"a workday's evening without a break", QDate(2026, 3, 11), 0, 0, true},
        {"a workday without a break", QDate(2026, 3, 11), 24, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenFixture fx(balanceCatalog());
        fx.clock.set(QDateTime(c.day, QTime(10, 0), Qt::UTC));
        fx.b().setWeekendsOff(true);
        fx.b().setWorkEnd(c.workEnd);
        if (c.breaks) fx.b().setHistory({record("walk", "outdoors", fx.clock.now().addSecs(-600), true)});
        EXPECT_EQ(BalanceCard(fx.b()).readout().showRows, c.showRows);
    }
}

TEST(BalanceCard, TheStreakShowsFromTheFirstBreakDone) {
    ScreenFixture fx(balanceCatalog());
    const QDateTime t = fx.clock.now().addSecs(-3600);
    const struct {
        QList<Done> history;
        const char *streak;
    } cases[] = {
        {{}, "\u2013"},
        {{record("walk", "outdoors", t, false)}, "\u2013"},
        {{record("walk", "outdoors", t, true)}, "1\U0001F525"},
        {{record("walk", "outdoors", t, true), record("walk", "outdoors", t.addSecs(60), true)}, "2\U0001F525"},
    };
    for (const auto &c : cases) {
        fx.b().setHistory(c.history);
        EXPECT_EQ(BalanceCard(fx.b()).readout().tiles[2].value, QString::fromUtf8(c.streak)) << c.streak;
    }
}

// One category row as drawn, read from its pixels.
struct DrawnRow {
    bool dot = false;       // the category's dot at the left
    bool titleInk = false;  // the title in the full ink (else muted)
    QList<bool> pips;       // left to right; true: in the category's colour
    int pipsEnd = -1;       // one past the last pip, from the row's left
    int plusLeft = -1;      // where the "+N" in the category's colour starts; -1: none
};

int colourDistance(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

DrawnRow drawnRow(const QImage &img, const QRect &rows, qreal top, qreal height, const QColor &color) {
    DrawnRow d;
    const int cy = qRound(top + height / 2), width = rows.width();
    auto at = [&](int x, int y) { return img.pixelColor(rows.left() + x, y); };
    d.dot = colourDistance(at(3, cy), color) < 40;
    // Along the middle: runs of anything but the card's colour; the pips are the runs 14 wide.
    for (int x = 0; x < width;) {
        if (colourDistance(at(x, cy), WFTheme::surface) <= 8) {
            ++x;
            continue;
        }
        int end = x;
        while (end < width && colourDistance(at(end, cy), WFTheme::surface) > 8) ++end;
        if (end - x >= 12 && end - x <= 16) {
            d.pips << (colourDistance(at((x + end) / 2, cy), color) < 40);
            d.pipsEnd = end;
        }
        x = end;
    }
    // Above and below the pips: the title's ink on the left, the "+N" in the colour on the right.
    int brightest = 0;
    for (int y = qCeil(top); y < top + height; ++y) {
        if (std::abs(y - cy) < 4) continue;
        for (int x = 10; x < width; ++x) {
            const QColor c = at(x, y);
            brightest = std::max(brightest, std::min({c.red(), c.green(), c.blue()}));
            if (colourDistance(c, color) < 40 && (d.plusLeft < 0 || x < d.plusLeft)) d.plusLeft = x;
        }
    }
    d.titleInk = brightest > 215;  // the ink's channels are all above 230, the muted ink's below 195
    return d;
}

// Each row shows its dot, its title in the ink once something was done, its pips right-aligned
// with the done ones in its colour, and past its aim the "+N" right of the pips.
TEST(BalanceCard, RowsAreDrawnWithTheirPipsFilledAndThePlusBesideThem) {
    struct Expected {
        bool titleInk;
        QList<bool> pips;
        bool plus;
    };
    const struct {
        const char *what;
        QStringList done;      // the ids of today's breaks
        QList<Expected> rows;  // home (aim 1), outdoors (aim 2), rest (aim 8)
    } scenes[] = {
        {"nothing, one past the aim, one",
         {"walk", "walk", "walk", "stretch"},
         {{false, {false}, false}, {true, {true, true}, true}, {true, {true, false, false, false, false}, false}}},
        {"each aim met exactly",
         {"clean-kitchen", "walk", "walk", "stretch", "stretch", "stretch", "stretch", "stretch", "stretch", "stretch",
          "stretch"},
         {{true, {true}, false}, {true, {true, true}, false}, {true, {true, true, true, true, true}, false}}},
    };
    for (const auto &scene : scenes) {
        SCOPED_TRACE(scene.what);
        ScreenFixture fx(balanceCatalog());
        QList<Done> history;
        for (const QString &id : scene.done)
            history << record(id, fx.b().findActivity(id)->category,
                              fx.clock.now().addSecs(-3600 + 60 * history.size()), true);
        fx.b().setHistory(history);
        BalanceCard card(fx.b());
        card.resize(308, 600);
        const QImage img = card.grab().toImage();
        const BalanceCard::Readout r = card.readout();
        const BalanceCard::Layout &l = card.layout();
        const QRect rows = l.rows.toAlignedRect();
        ASSERT_EQ(r.rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const Expected &e = scene.rows[i];
            SCOPED_TRACE(r.rows[i].key.toStdString());
            const DrawnRow d = drawnRow(img, rows, l.rows.top() + i * (l.rowHeight + 7), l.rowHeight, r.rows[i].color);
            EXPECT_TRUE(d.dot);
            EXPECT_EQ(d.titleInk, e.titleInk);
            EXPECT_EQ(d.pips, e.pips);
            if (e.plus) {
                ASSERT_GE(d.plusLeft, 0);
                EXPECT_GE(d.plusLeft - d.pipsEnd, 6) << "the pips end short of the plus";
            } else {
                EXPECT_EQ(d.plusLeft, -1);
                EXPECT_NEAR(d.pipsEnd, rows.width(), 1) << "the pips end at the right edge";
            }
        }
    }
}

// The bounding box of the pixels in `area` that `match`.
QRect inkBox(const QImage &img, const QRect &area, const std::function<bool(const QColor &)> &match) {
    QRect box;
    const QRect in = area & img.rect();
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (match(img.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The card as drawn on a black page: its frame, the head, the tiles, and the closing line:
// the last break, or a line per member cleaning.
TEST(BalanceCard, TheCardDrawsItsFrameHeadTilesAndClosingLine) {
    ScreenFixture fx(balanceCatalog());
    fx.b().setHistory({record("walk", "outdoors", fx.clock.now().addSecs(-600), true)});
    BalanceCard card(fx.b());
    card.resize(308, 400);
    const auto drawn = [&] {
        QImage img(card.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        card.render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    const auto near = [](const QColor &want, int within) {
        return [want, within](const QColor &c) { return colourDistance(c, want) < within; };
    };
    const auto ink = [](const QColor &c) { return colourDistance(c, WFTheme::surface) > 30; };
    QImage img = drawn();
    const BalanceCard::Layout &l = card.layout();
    const int headBottom = qFloor(l.tiles[0].top()) - 2;

    // The frame: the card's colour inside, its light border on the edge.
    EXPECT_LE(colourDistance(img.pixelColor(154, headBottom), WFTheme::surface), 1);
    const QColor edge = img.pixelColor(154, 0);
    EXPECT_GT(std::min({edge.red() - WFTheme::surface.red(), edge.green() - WFTheme::surface.green(),
                        edge.blue() - WFTheme::surface.blue()}),
              10);
    // The head: the title from the padding on the left, the blocks ending at the padding on the right.
    EXPECT_EQ(l.title, QPointF(16, 16));
    EXPECT_FALSE(inkBox(img, QRect(16, 16, 138, headBottom - 16), ink).isEmpty());
    const QRect blocks = inkBox(img, QRect(200, 16, 108, headBottom - 16), ink);
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_NEAR(blocks.right(), 308 - 16, 3);
    // Each tile: a shade of its own, its value in its tint above its label in the muted ink.
    const BalanceCard::Readout r = card.readout();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(r.tiles[i].label.toStdString());
        const QRect t = l.tiles[i].toAlignedRect();
        const int shade = colourDistance(img.pixelColor(t.left() + 3, t.center().y()), WFTheme::surface);
        EXPECT_GT(shade, 4);
        EXPECT_LT(shade, 20);
        const QRect around = t.adjusted(0, -10, 0, 10);  // the gaps around the tiles are 12
        const QRect value = inkBox(img, around, near(r.tiles[i].tint, 40));
        const QRect label = inkBox(img, around, near(WFTheme::inkMuted, 40));
        ASSERT_FALSE(value.isEmpty());
        ASSERT_FALSE(label.isEmpty());
        EXPECT_TRUE(t.contains(value) && t.contains(label));
        EXPECT_LT(value.bottom(), label.top());
    }
    // The last break: its emoji, then its text.
    ASSERT_EQ(l.closing.size(), 1);
    const QRect line = l.closing[0].toAlignedRect().adjusted(0, -4, 0, 4);
    EXPECT_FALSE(inkBox(img, line.adjusted(0, 0, 16 - line.width(), 0), ink).isEmpty()) << "the emoji";
    EXPECT_FALSE(inkBox(img, line.adjusted(24, 0, 0, 0), ink).isEmpty()) << "the text";
    // The rows lay their own ground (nothing under them is drawn again), and nothing on it is drawn in black.
    QWidget *rows = card.findChild<QScrollArea *>()->widget();
    QImage ground(rows->size(), QImage::Format_ARGB32_Premultiplied);
    ground.fill(Qt::red);
    rows->render(&ground, {}, {}, QWidget::DrawChildren);
    EXPECT_TRUE(inkBox(ground, ground.rect(), near(Qt::red, 40)).isEmpty()) << "left unpainted";
    const QRect black = inkBox(ground, ground.rect(), [](const QColor &c) {
        return c.red() < WFTheme::surface.red() && c.green() < WFTheme::surface.green() &&
               c.blue() < WFTheme::surface.blue();
    });
    EXPECT_TRUE(black.isEmpty()) << "drawn in black at " << black.x() << "," << black.y();

    // Two members cleaning: a line each, in mint.
    fx.b().setHouseLive({{"Sam", "Kitchen"}, {"Ana", "Bath"}});
    card.refresh();
    img = drawn();
    ASSERT_EQ(l.closing.size(), 2);
    for (const QRectF &live : l.closing)
        EXPECT_FALSE(inkBox(img, live.toAlignedRect().adjusted(16, 0, 0, 0), near(WFTheme::mint, 40)).isEmpty());
}

TEST(BalanceCard, RowsScrollWhenShortAndTheClosingLineFollowsThem) {
    BalanceCard::Readout r;
    r.blocks = QStringLiteral("3/14 blocks");
    r.tiles = {
        {"1", "Done", WFTheme::mint}, {"20m", "Off-Screen", WFTheme::amber}, {"\u2013", "Streak", WFTheme::coral}};
    for (int i = 0; i < 8; ++i) r.rows << BalanceCard::Row{QStringLiteral("c%1").arg(i), "C", Qt::red, 1, 2, 2, 1, {}};
    r.last = BalanceCard::Last{QStringLiteral("\u2713"), QStringLiteral("Last: Walk \u00b7 3:40 PM")};
    // The height at which the rows just fit above the closing line.
    const BalanceCard::Layout tall = BalanceCard::layoutOf(r, QSizeF(308, 2000));
    EXPECT_DOUBLE_EQ(tall.rowsHeight, 8 * tall.rowHeight + 7 * 7) << "eight rows, seven gaps between them";
    const qreal fits = tall.rows.top() + tall.rowsHeight + 12 + tall.closing.first().height() + 16;
    struct Case {
        const char *name;
        qreal height;
        bool scrolls;
    };
    const Case cases[] = {
        {"tall", 2000, false},
        {"just fits", fits, false},
        {"a pixel short", fits - 1, true},
        {"short", 250, true},
    };
    for (const Case &c : cases) {
        const BalanceCard::Layout l = BalanceCard::layoutOf(r, QSizeF(308, c.height));
        EXPECT_EQ(l.rows.height() < l.rowsHeight, c.scrolls) << c.name;
        ASSERT_EQ(l.closing.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(l.closing.first().top(), l.rows.bottom() + 12) << c.name << ": under the rows";
        EXPECT_LE(l.closing.first().bottom(), c.height - 16 + 1e-9) << c.name << ": whole in the card";
    }
    // Without rows (a reset day before its first break) the line follows the tiles.
    r.showRows = false;
    const BalanceCard::Layout none = BalanceCard::layoutOf(r, QSizeF(308, 600));
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_DOUBLE_EQ(none.closing.first().top(), none.tiles.first().bottom() + 12);
    // Two members cleaning: two lines, one under the other.
    r.showRows = true;
    r.live = QStringList{"Sam is cleaning Kitchen", "Ana is cleaning Bath"};
    const BalanceCard::Layout live = BalanceCard::layoutOf(r, QSizeF(308, 2000));
    ASSERT_EQ(live.closing.size(), 2);
    EXPECT_GT(live.closing[1].top(), live.closing[0].bottom());

    // In the widget, a short card's rows scroll by the wheel (no scroll bar shows), and Tab
    // goes from the button before the card to the one after it.
    ScreenFixture fx(balanceCatalog());
    QWidget window;
    auto *before = new QPushButton("Before"), *after = new QPushButton("After");
    BalanceCard *card = new BalanceCard(fx.b());
    auto *column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(card);
    column->addWidget(after);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    card->setFixedSize(308, 160);
    ASSERT_TRUE(card->layout().rows.height() < card->layout().rowsHeight);
    EXPECT_GT(card->rowsArea()->verticalScrollBar()->maximum(), 0);
    QCoreApplication::sendPostedEvents();  // the scroll area lays out its bars on a posted request
    EXPECT_FALSE(card->rowsArea()->verticalScrollBar()->isVisible());
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    card->setFixedSize(308, 600);
    EXPECT_EQ(card->rowsArea()->verticalScrollBar()->maximum(), 0);
}

// ---- the plan column --------------------------------------------------------------

// The ritual's bar fills from the accent (amber while items are left) at its left end to mint.
TEST(PlanColumn, TheRitualBarFillsFromAmberToMint) {
    ScreenFixture fx(balanceCatalog());
    fx.b().setChecks({0, 1});
    RitualCard card(fx.b(), *fx.app);
    card.resize(340, card.heightForWidth(340));
    const QImage img = card.grab().toImage();
    const QRectF track = card.layout().track;
    const int y = qRound(track.top() + 2), right = qRound(track.left() + track.width() * 2 / 3) - 3;
    const QColor left = img.pixelColor(qRound(track.left()) + 3, y), end = img.pixelColor(right, y);
    EXPECT_GT(left.red(), end.red() + 40);  // amber's red against mint's
    EXPECT_GT(end.blue(), left.blue() + 40);
}

TEST(PlanColumn, RitualFoldsWhenDoneUnlessChosenAndTicksReachTheModel) {
    ScreenFixture fx(balanceCatalog());
    TodayPlanColumnView column(fx.b(), *fx.app);
    column.resize(340, 700);
    RitualCard &ritual = *column.ritual();
    EXPECT_TRUE(ritual.readout().expanded);  // automatic, items left
    paint(ritual);
    click(ritual, QStringLiteral("row1"));
    EXPECT_EQ(fx.b().checks(), (QSet<int>{1}));  // the morning screen reads the same ticks
    fx.b().setChecks({0, 1, 2});
    RitualCard::Readout r = ritual.readout();
    EXPECT_FALSE(r.expanded);  // folds itself away
    EXPECT_EQ(r.subtitle, QStringLiteral("All 3 habits checked off today"));
    EXPECT_EQ(r.count, QStringLiteral("3/3"));
    ritual.toggleExpanded();  // the user opens it: it stays open
    fx.b().setChecks({0, 1});
    fx.b().setChecks({0, 1, 2});
    EXPECT_TRUE(ritual.readout().expanded);
    EXPECT_TRUE(ritual.readout().subtitle.isEmpty());
    // A tick beyond a shortened list does not count.
    fx.b().setChecks({0, 7});
    EXPECT_EQ(ritual.readout().count, QStringLiteral("1/3"));
}

// The plan column in a window on the screen, where its springs move.
struct ShownColumn {
    ScreenFixture fx{balanceCatalog()};
    QWidget window;
    TodayPlanColumnView *column = new TodayPlanColumnView(fx.b(), *fx.app, &window);
    bool show() {
        window.resize(340, 700);
        column->setGeometry(0, 0, 340, 700);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

TEST(PlanColumn, ATickMovesItsCircleTheBarAndTheFoldBySpringsThatThenStop) {
    SteppedAnimations frames;
    ShownColumn c;
    ASSERT_TRUE(c.show());
    RitualCard &ritual = *c.column->ritual();
    ASSERT_FALSE(ritual.animating());
    EXPECT_DOUBLE_EQ(ritual.fillShown(), 0.0);
    // A tick made on another screen (the morning screen) moves here too.
    c.fx.b().setChecks({0});
    EXPECT_TRUE(ritual.animating());
    EXPECT_TRUE(frames.stepUntil([&] { return ritual.fillShown() > 0.01 && ritual.fillShown() < 1.0 / 3 - 0.01; }))
        << "the bar's fill on its way";
    ASSERT_TRUE(frames.stepUntil([&] { return !ritual.animating(); }));
    EXPECT_DOUBLE_EQ(ritual.fillShown(), 1.0 / 3);
    // The last tick folds the list away (automatic): the card's height shrinks on the way.
    const int open = ritual.height();
    c.fx.b().setChecks({0, 1, 2});
    EXPECT_TRUE(frames.stepUntil([&] { return ritual.foldShown() > 0.05 && ritual.foldShown() < 0.95; }));
    EXPECT_TRUE(frames.stepUntil([&] { return ritual.height() < open; }));
    ASSERT_TRUE(frames.stepUntil([&] { return !ritual.animating(); }));
    EXPECT_DOUBLE_EQ(ritual.foldShown(), 0.0);
    EXPECT_DOUBLE_EQ(ritual.fillShown(), 1.0);
    EXPECT_EQ(ritual.height(), ritual.heightForWidth(340));
    // The header opens it again by its own spring.
    ritual.toggleExpanded();
    EXPECT_TRUE(ritual.animating());
    ASSERT_TRUE(frames.stepUntil([&] { return !ritual.animating(); }));
    EXPECT_DOUBLE_EQ(ritual.foldShown(), 1.0);
}

TEST(PlanColumn, ATickMovesFromWhereItIsDrawnAndOnlyTheRowsThatChanged) {
    SteppedAnimations frames;
    QWidget view;
    view.resize(100, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ChecklistTicks ticks(&view);
    ticks.follow({2});
    EXPECT_FALSE(ticks.moving()) << "the first ticks are taken as they are";
    EXPECT_EQ(ticks.amount(2), 1);
    ticks.follow({1, 2});
    EXPECT_TRUE(ticks.moving());
    ASSERT_TRUE(frames.stepUntil([&] { return ticks.amount(1) > 0.2 && ticks.amount(1) < 0.8; }));
    EXPECT_EQ(ticks.amount(2), 1);
    EXPECT_EQ(ticks.amount(0), 0);
    // Unticked on the way: it turns back from where it is, not from the end.
    const qreal at = ticks.amount(1);
    ticks.follow({2});
    EXPECT_NEAR(ticks.amount(1), at, 0.2);
    ASSERT_TRUE(frames.stepUntil([&] { return !ticks.moving(); }));
    EXPECT_EQ(ticks.amount(1), 0);
}

TEST(PlanColumn, ToDoRowsComeMoveAndGoBySpringsThatThenStop) {
    SteppedAnimations frames;
    ShownColumn c;
    ASSERT_TRUE(c.show());
    TodoCard &card = *c.column->todos();
    Brain &b = c.fx.b();
    b.addTodo(QStringLiteral("First"), true);
    b.addTodo(QStringLiteral("Second"), false);
    ASSERT_TRUE(frames.stepUntil([&] { return !card.list()->moving(); }));
    TodoRow *first = card.rows()[0], *second = card.rows()[1];
    const int firstY = first->y(), secondY = second->y();

    // A new row fades in where it belongs.
    card.field()->setText(QStringLiteral("Third"));
    card.submitNewTodo();
    TodoRow *third = card.rows().value(2);
    ASSERT_TRUE(third);
    EXPECT_TRUE(frames.stepUntil([&] { return third->opacity() > 0.05 && third->opacity() < 0.95; }));
    ASSERT_TRUE(frames.stepUntil([&] { return !card.list()->moving(); }));
    EXPECT_EQ(third->opacity(), 1);

    // Ticking the first moves it below the open ones, passing on the way.
    b.toggleTodo(first->todo().id);
    EXPECT_EQ(card.rows().last(), first);
    EXPECT_TRUE(frames.stepUntil([&] { return first->y() > firstY + 2 && first->y() < third->y() - 2; }))
        << "on its way down";
    ASSERT_TRUE(frames.stepUntil([&] { return !card.list()->moving(); }));
    EXPECT_EQ(second->y(), firstY);
    EXPECT_GT(first->y(), secondY);

    // A removed row leaves the list at once and fades out where it was, then is gone.
    QPointer<TodoRow> leaving = second;
    b.deleteTodo(second->todo().id);
    EXPECT_FALSE(card.rows().contains(second));
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(frames.stepUntil([&] { return !leaving || (leaving->opacity() > 0.05 && leaving->opacity() < 0.95); }));
    ASSERT_TRUE(frames.stepUntil([&] { return !card.list()->moving(); }));
    EXPECT_FALSE(leaving);
    EXPECT_EQ(card.rows()[0]->y(), firstY);
}

TEST(PlanColumn, OffTheScreenEveryChangeIsShownAtItsEndAtOnce) {
    // As the snapshot draws it: the settled state, no spring started.
    ScreenFixture fx(balanceCatalog());
    TodayPlanColumnView column(fx.b(), *fx.app);
    column.setAttribute(Qt::WA_DontShowOnScreen);
    column.resize(340, 700);
    column.show();
    RitualCard &ritual = *column.ritual();
    fx.b().setChecks({0, 1, 2});
    EXPECT_FALSE(ritual.animating());
    EXPECT_DOUBLE_EQ(ritual.fillShown(), 1.0);
    EXPECT_DOUBLE_EQ(ritual.foldShown(), 0.0);
    TodoCard &todos = *column.todos();
    fx.b().addTodo(QStringLiteral("One"), true);
    fx.b().addTodo(QStringLiteral("Two"), false);
    QPointer<TodoRow> one = todos.rows()[0];
    fx.b().deleteTodo(one->todo().id);
    EXPECT_FALSE(todos.list()->moving());
    EXPECT_FALSE(one) << "a removed row goes at once";
    EXPECT_EQ(todos.rows()[0]->y(), 0);
    EXPECT_EQ(todos.rows()[0]->opacity(), 1);
}

TEST(PlanColumn, AStruckTextOverTwoLinesIsStruckUnderEachLinesOwnText) {
    // A long first line and a short second one (the word that no longer fits); the longest
    // title is cut with an ellipsis.
    const auto firstWordOnLineTwo = [](const QFont &font, qreal width) {
        QString text = QStringLiteral("Open");
        for (const char *word : {"the", "curtains", "and", "let", "all", "of", "the", "morning", "light", "in",
                                 "before", "you", "begin", "the", "day", "at", "all"}) {
            const QString longer = text + QLatin1Char(' ') + QLatin1String(word);
            if (WFText::measure(longer, font, width, 2).lines == 2) return longer;
            text = longer;
        }
        return text;
    };
    const QString wrapped = firstWordOnLineTwo(WFFont::rounded(13, WFFont::Medium), 340 - 32 - 45);
    const QString cut = wrapped + QStringLiteral(" and then a good deal more that cannot fit on two lines at all");
    RitualCard::Readout r;
    r.items = {wrapped, cut};
    const RitualCard::Layout ritual = RitualCard::layoutOf(r, 340);
    DailyTodo done;
    done.isDone = true;
    done.title = firstWordOnLineTwo(WFFont::rounded(13.5, WFFont::Medium), TodoRow::layoutOf(done, 308).titleWidth);
    done.isDone = true;
    const TodoRow::Layout todo = TodoRow::layoutOf(done, 308);
    struct Case {
        const char *name;
        QList<QRectF> strikes;
        qreal width;
    };
    const Case cases[] = {
        {"checklist item", ritual.rows[0].strikes, ritual.rows[0].textWidth},
        {"done to-do", todo.strikes, todo.titleWidth},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.strikes.size(), 2) << c.name;
        EXPECT_LT(c.strikes[1].width(), c.strikes[0].width() - 20) << c.name << ": the second line is shorter";
        EXPECT_LE(c.strikes[0].width(), c.width) << c.name;
        EXPECT_GT(c.strikes[1].top(), c.strikes[0].top()) << c.name;
    }
    // The widest strike is the widest line WFText draws; a cut line is struck to its ellipsis.
    const WFText::Block block =
        WFText::measure(wrapped, WFFont::rounded(13, WFFont::Medium), ritual.rows[0].textWidth, 2);
    EXPECT_DOUBLE_EQ(std::max(ritual.rows[0].strikes[0].width(), ritual.rows[0].strikes[1].width()), block.width);
    ASSERT_EQ(ritual.rows[1].strikes.size(), 2);
    EXPECT_LE(ritual.rows[1].strikes[1].width(), ritual.rows[1].textWidth);
    EXPECT_GT(ritual.rows[1].strikes[1].width(), ritual.rows[1].textWidth - 30);
    // One line: one strike as long as the text.
    RitualCard::Readout one;
    one.items = {QStringLiteral("Plan")};
    const RitualCard::Layout single = RitualCard::layoutOf(one, 340);
    ASSERT_EQ(single.rows[0].strikes.size(), 1);
    EXPECT_DOUBLE_EQ(single.rows[0].strikes[0].width(),
                     WFText::measure(QStringLiteral("Plan"), WFFont::rounded(13, WFFont::Medium)).width);
}

TEST(PlanColumn, NewTodoIsTrimmedAndPinnedOnlyWhenNoneIsOpen) {
    DailyTodo open;
    open.title = "a";
    DailyTodo done = open;
    done.isDone = true;
    EXPECT_FALSE(TodoCard::newTodoFrom(QStringLiteral(" \t\n"), {}));
    const auto first = TodoCard::newTodoFrom(QStringLiteral("  Ship it \t"), {done});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, QStringLiteral("Ship it"));
    EXPECT_TRUE(first->pinned);
    EXPECT_FALSE(TodoCard::newTodoFrom(QStringLiteral("b"), {open, done})->pinned);

    ScreenFixture fx;
    TodoCard card(fx.b(), *fx.app);
    card.field()->setText(QStringLiteral("   "));
    card.submitNewTodo();
    EXPECT_EQ(card.field()->text(), QStringLiteral("   "));  // a blank draft stays as typed
    EXPECT_TRUE(fx.b().todos().isEmpty());
    card.field()->setText(QStringLiteral("  Draft the plan "));
    QTest::keyClick(card.field(), Qt::Key_Return);
    ASSERT_EQ(fx.b().todos().size(), 1);
    EXPECT_EQ(fx.b().todos()[0].title, QStringLiteral("Draft the plan"));
    EXPECT_TRUE(fx.b().todos()[0].isPinned);
    EXPECT_TRUE(card.field()->text().isEmpty());
}

TEST(PlanColumn, RowsAreKeptByIdAndLookByState) {
    ScreenFixture fx;
    TodoCard card(fx.b(), *fx.app);
    card.resize(340, 500);
    fx.b().addTodo(QStringLiteral("First"), true);
    fx.b().addTodo(QStringLiteral("Second"), false);
    ASSERT_EQ(card.rows().size(), 2);
    EXPECT_EQ(card.openCount(), QStringLiteral("2"));
    EXPECT_FALSE(card.showsClearDone());
    TodoRow *second = card.rows()[1];
    const int made = card.rowsMade();
    card.field()->setText(QStringLiteral("half typed"));
    // Ticking the first moves it below, keeps both row widgets, and leaves the draft.
    paint(*card.rows()[0]);
    click(*card.rows()[0], QStringLiteral("check"));
    EXPECT_EQ(card.rows()[0], second);
    EXPECT_EQ(card.rowsMade(), made);
    EXPECT_EQ(card.field()->text(), QStringLiteral("half typed"));
    EXPECT_EQ(card.openCount(), QStringLiteral("1"));
    EXPECT_TRUE(card.showsClearDone());

    DailyTodo t;
    t.title = "x";
    const TodoRow::Look plain = TodoRow::lookOf(t);
    EXPECT_TRUE(plain.star);
    EXPECT_EQ(plain.starHelp, QStringLiteral("Pin as #1 focus"));
    t.isPinned = true;
    const TodoRow::Look pinned = TodoRow::lookOf(t);
    EXPECT_TRUE(pinned.semibold);
    EXPECT_EQ(pinned.starColor, WFTheme::amber);
    EXPECT_EQ(pinned.starHelp, QStringLiteral("Top priority"));
    t.isDone = true;
    const TodoRow::Look done = TodoRow::lookOf(t);
    EXPECT_FALSE(done.star);  // a done to-do keeps its pin but shows no star
    EXPECT_TRUE(done.struck);

    paint(*card.header());
    click(*card.header(), QStringLiteral("clearDone"));
    EXPECT_EQ(card.rows().size(), 1);
}

// ---- the workspace ----------------------------------------------------------------

TEST(Workspace, BriefArgumentsFollowScriptRunAndStage) {
    ScreenFixture fx;
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    struct Case {
        bool script, running;
        Stage stage;
        bool refresh, copyPaste, expand;
    };
    const Case cases[] = {
        {true, false, Stage::working, true, false, true},
        {true, true, Stage::working, false, false, true},
        {false, false, Stage::working, false, true, true},
        {false, false, Stage::morning, false, true, false},
    };
    for (const Case &c : cases) {
        fx.app->script = c.script ? std::optional<QString>("brief.sh") : std::nullopt;
        fx.b().setBriefRunning(c.running);
        fx.b().setStage(c.stage);
        const BriefingInputs in = dash.briefInputs();
        EXPECT_EQ(bool(in.onRefresh), c.refresh);
        EXPECT_EQ(bool(in.onCopyPrompt), c.copyPaste);
        EXPECT_EQ(bool(in.onPaste), c.copyPaste);
        EXPECT_EQ(bool(in.onExpandFullscreen), c.expand);
        EXPECT_TRUE(in.empty.startsWith(c.script ? QStringLiteral("Scheduled") : QStringLiteral("Connect")));
    }
    // The count of breaks and their minutes, singular at exactly one; counts unlike the minutes.
    const QDateTime t = fx.clock.now().addSecs(-3600);
    const struct {
        QList<Done> history;
        QString summary;
    } summaries[] = {
        {{}, "0 off-screen breaks completed today (0 min)."},
        {{record("walk", "outdoors", t, true)}, "1 off-screen break completed today (20 min)."},
        {{record("walk", "outdoors", t, true, std::nullopt, 10),
          record("walk", "outdoors", t.addSecs(60), true, std::nullopt, 15),
          record("walk", "outdoors", t.addSecs(120), true)},
         "3 off-screen breaks completed today (45 min)."},
    };
    for (const auto &s : summaries) {
        fx.b().setHistory(s.history);
        EXPECT_EQ(*dash.briefInputs().fallbackBreakSummary, s.summary);
    }
    EXPECT_TRUE(dash.sunWindowText().startsWith(QStringLiteral("\u2600 ")));
}

TEST(Workspace, RoomsButtonBadgeAndModeSwitch) {
    ScreenFixture fx;  // the starter catalog
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    dash.resize(Dashboard::idealSize);
    EXPECT_FALSE(dash.topBar().syncBadge);
    fx.app->synced = true;
    EXPECT_TRUE(dash.topBar().syncBadge);
    if (fx.b().houseStats().isEmpty()) {
        EXPECT_FALSE(dash.topBar().rooms);
    } else {
        EXPECT_EQ(dash.topBar().rooms.value_or(QString()).left(5), QStringLiteral("Rooms"));
        paint(dash);
        click(*dash.topBarView(), QStringLiteral("rooms"));
        EXPECT_EQ(fx.app->count("showHouse"), 1);
    }
    fx.b().setWorkMode(QStringLiteral("classic"));
    paint(dash);
    click(*dash.topBarView(), QStringLiteral("classic"));  // already active: nothing
    EXPECT_EQ(fx.app->count("toggleWorkMode"), 0);
    click(*dash.topBarView(), QStringLiteral("elastic"));
    EXPECT_EQ(fx.app->count("toggleWorkMode"), 1);
}

TEST(Workspace, RoomsButtonCountsRoomsNeedingYou) {
    ScreenFixture fx(balanceCatalog());
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    EXPECT_EQ(dash.topBar().rooms, std::optional<QString>("Rooms"));
    Done rough = record("clean-kitchen", "home", fx.clock.now().addSecs(-7200), true);
    rough.mess = 3;
    fx.b().setHistory({rough});
    EXPECT_EQ(dash.topBar().rooms, std::optional<QString>("Rooms (1)"));
    EXPECT_TRUE(dash.topBar().roomsNeedYou);
}

TEST(Workspace, TheClockTickParsesNoBriefAndRebuildsNoRows) {
    ScreenFixture fx;
    RecordingOpener opener;
    fx.b().setBriefing(QStringLiteral("# Head\n\nLead.\n"));
    fx.b().addTodo(QStringLiteral("One"), true);
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    dash.setAttribute(Qt::WA_DontShowOnScreen);
    dash.resize(Dashboard::idealSize);
    dash.show();
    EXPECT_TRUE(dash.ticking());
    const int parses = dash.briefCard()->parses();
    const int rebuilds = dash.planColumn()->todos()->rebuilds();
    fx.clock.advance(1);
    dash.refreshClock();
    EXPECT_EQ(dash.briefCard()->parses(), parses);
    EXPECT_EQ(dash.planColumn()->todos()->rebuilds(), rebuilds);
    dash.hide();
    EXPECT_FALSE(dash.ticking());  // no timer while hidden
}

// The brief card's events are listed off the UI thread: asked at the start,
// at each minute and on each change of the model, and shown when they come;
// until then the card keeps what it showed.
TEST(Workspace, TheBriefCardsEventsComeWhenListed) {
    ScreenFixture fx;
    RecordingOpener opener;
    fx.app->holdDays = true;
    auto shown = [](const Dashboard &dash) {
        QStringList out;
        for (const auto &e : dash.briefCard()->inputs().fallbackEvents) out << e.value("when") + " " + e.value("title");
        return out;
    };
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    dash.setAttribute(Qt::WA_DontShowOnScreen);
    dash.resize(Dashboard::idealSize);
    dash.show();
    ASSERT_FALSE(fx.app->heldDays.isEmpty());
    EXPECT_EQ(shown(dash), QStringList{});
    fx.app->events[0] = {DayEvent{"Standup", "Work", "work/mine", "9:00"}};
    fx.app->lacks[0] = {LeftOutEvents{"/cal/busy", "Busy", 4999, 0, 0, 3}};
    fx.app->answerDays();
    EXPECT_EQ(shown(dash), QStringList{"9:00 Standup"});
    // What the list lacks is said where it is shown, calendar by calendar.
    EXPECT_EQ(dash.briefCard()->inputs().fallbackLacks,
              "Not all of the day is listed. Of calendar \"Busy\": 3 events not read (its folder holds more events "
              "of the present and to come than it may: these start last).");
    fx.app->lacks.clear();

    struct Case {
        const char *what;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"a minute", [&] {
             fx.clock.advance(60);
             dash.refreshClock();
         }},
        {"a change of the model", [&] { fx.b().setBriefMsg("Copied."); }},
    };
    for (const Case &c : cases) {
        fx.app->events[0].append(DayEvent{c.what, "Work", "work/mine", "10:00"});
        const int asked = fx.app->daysAsked;
        c.move();
        EXPECT_EQ(fx.app->daysAsked, asked + 1) << c.what;
        EXPECT_FALSE(shown(dash).contains(QString("10:00 ") + c.what)) << c.what << ": not before it is listed";
        fx.app->answerDays();
        EXPECT_TRUE(shown(dash).contains(QString("10:00 ") + c.what)) << c.what;
    }
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(Workspace, AnAgentReadingRepaintsOnlyTheStageCard) {
    // The watcher's readings change at every tick of a work block.
    ScreenFixture fx(balanceCatalog());
    RecordingOpener opener;
    const std::unique_ptr<Dashboard> shown = shownDashboard(fx, opener);
    ASSERT_TRUE(shown);
    Dashboard &dash = *shown;
    RitualCard *ritual = dash.planColumn()->ritual();
    ASSERT_TRUE(ritual->isVisible());
    PaintCounter ritualPaints, stagePaints;
    ritual->installEventFilter(&ritualPaints);
    dash.stageCard()->installEventFilter(&stagePaints);
    for (int i = 1; i <= 3; ++i) {
        fx.clock.advance(1);
        fx.b().setAgentState(AgentRunwayState::idleAt(fx.clock.now()));
        fx.b().setKeystrokesPerMin(i);
    }
    // Readings the card doesn't show repaint nothing; the agents starting to cook turn its tint.
    fx.b().setAgentState(
        AgentRunwayState(AgentStatus::cooking, {QStringLiteral("builder")}, 40, std::nullopt, fx.clock.now()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stagePaints.paints > 0; }));
    EXPECT_EQ(ritualPaints.paints, 0);
    // A tick of the checklist repaints the ritual card.
    fx.b().setChecks({0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ritualPaints.paints > 0; }));
}

TEST(Workspace, AModelChangeRepaintsOnlyThePartsWhoseContentChanged) {
    ScreenFixture fx(balanceCatalog());
    fx.b().setStage(Stage::working);
    RecordingOpener opener;
    const std::unique_ptr<Dashboard> shown = shownDashboard(fx, opener);
    ASSERT_TRUE(shown);
    Dashboard &dash = *shown;
    RitualCard *ritual = dash.planColumn()->ritual();
    // The canvas paints under a card that repaints (its corners are round): only a
    // repaint reaching the top bar is the canvas's own.
    struct TopBarPaints : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint && static_cast<QPaintEvent *>(e)->rect().top() < 30) ++paints;
            return false;
        }
    } canvasPaints;
    PaintCounter balancePaints, ritualPaints;
    dash.installEventFilter(&canvasPaints);
    dash.balanceCard()->installEventFilter(&balancePaints);
    ritual->installEventFilter(&ritualPaints);
    // A notice with nothing new (as after a relay round that brought nothing) repaints
    // nothing; the checklist tick that follows is the only repaint.
    emit fx.b().changed();
    fx.b().setChecks({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ritualPaints.paints > 0; }));
    EXPECT_EQ(canvasPaints.paints, 0);
    EXPECT_EQ(balancePaints.paints, 0);
    // A break logged changes the balance card alone.
    fx.b().setHistory({record("walk", "outdoors", fx.clock.now().addSecs(-60), true)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return balancePaints.paints > 0; }));
    EXPECT_EQ(canvasPaints.paints, 0);
    // The top bar's mode switch repaints the canvas.
    fx.b().setWorkMode(fx.b().isElastic() ? QStringLiteral("classic") : QStringLiteral("elastic"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvasPaints.paints > 0; }));
}

// The relay client tells of each change (a sync failed, the next one good): the
// badge follows at once, without waiting for the clock's next minute.
TEST(Workspace, TheSyncBadgeFollowsTheRelayAtOnce) {
    ScreenFixture fx;
    RecordingOpener opener;
    fx.app->synced = true;
    const std::unique_ptr<Dashboard> shown = shownDashboard(fx, opener);
    ASSERT_TRUE(shown);
    Dashboard &dash = *shown;
    ASSERT_FALSE(dash.topBarView()->bar().badge.isEmpty());
    PaintCounter barPaints;
    dash.topBarView()->installEventFilter(&barPaints);
    for (const bool synced : {false, true}) {
        fx.app->synced = synced;
        const int before = barPaints.paints;
        dash.relayChanged();
        EXPECT_EQ(dash.topBarView()->bar().badge.isEmpty(), !synced);
        EXPECT_TRUE(QTest::qWaitFor([&] { return barPaints.paints > before; })) << synced;
    }
    // A change the badge doesn't show (a sync as good as the last) repaints nothing;
    // the checklist tick that follows is the only repaint.
    PaintCounter ritualPaints;
    dash.planColumn()->ritual()->installEventFilter(&ritualPaints);
    const int before = barPaints.paints;
    dash.relayChanged();
    fx.b().setChecks({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ritualPaints.paints > 0; }));
    EXPECT_EQ(barPaints.paints, before);
    // Hidden, it is read again when the workspace is shown.
    dash.hide();
    fx.app->synced = false;
    dash.relayChanged();
    EXPECT_FALSE(dash.topBarView()->bar().badge.isEmpty());
    dash.show();
    EXPECT_TRUE(dash.topBarView()->bar().badge.isEmpty());
}

TEST(Workspace, GlowIsMintOnlyOnABreak) {
    ScreenFixture fx;
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    fx.b().setStage(Stage::working);
    EXPECT_EQ(dash.glowColor(), WFTheme::amber);
    fx.b().setStage(Stage::onBreak);
    EXPECT_EQ(dash.glowColor(), WFTheme::mint);
}

// A shown workspace in a classic block counting down, with the paints of its stage
// card and of the card's dial counted from here on.
struct CountingDownCard {
    ScreenFixture fx;
    RecordingOpener opener;
    std::unique_ptr<Dashboard> dash;
    LiveStageCard *card = nullptr;
    PaintCounter cardPaints, dialPaints;

    // False when the window or its dial did not come up.
    bool show() {
        fx.b().setWorkMode(QStringLiteral("classic"));
        fx.b().setStage(Stage::working);
        fx.b().setEndAt(fx.clock.now().addSecs(25 * 60));
        dash = shownDashboard(fx, opener);
        if (!dash) return false;
        card = dash->stageCard();
        QWidget *dial = card->findChildren<QWidget *>().value(0);
        if (!dial) return false;
        QCoreApplication::processEvents();
        card->installEventFilter(&cardPaints);
        dial->installEventFilter(&dialPaints);
        return true;
    }
};

TEST(Workspace, ACountdownSecondRepaintsTheDialAlone) {
    CountingDownCard c;
    ASSERT_TRUE(c.show());
    ScreenFixture &fx = c.fx;
    LiveStageCard *card = c.card;
    PaintCounter &cardPaints = c.cardPaints, &dialPaints = c.dialPaints;
    fx.clock.advance(1);
    card->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialPaints.paints > 0; }));
    EXPECT_EQ(cardPaints.paints, 0);
    // A new headline (the block paused) repaints the whole card.
    fx.b().setStage(Stage::workPaused);
    card->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardPaints.paints > 0; }));
}

TEST(Workspace, ASecondRereadsTheMeetingAndAReadingTheCardDoesNotShowRepaintsNoMore) {
    CountingDownCard c;
    ASSERT_TRUE(c.show());
    ScreenFixture &fx = c.fx;
    LiveStageCard *card = c.card;
    PaintCounter &cardPaints = c.cardPaints, &dialPaints = c.dialPaints;
    // A classic block doesn't show how long the screen was stared at.
    fx.b().setStareSeconds(12);
    for (int i = 1; i <= 2; ++i) {
        fx.clock.advance(1);
        card->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialPaints.paints == i; }));
    }
    EXPECT_EQ(cardPaints.paints, 0);
    // A meeting the calendar now knows shows its chip at the next second.
    const QDateTime now = fx.clock.now();
    fx.app->meeting = Meeting{now.addSecs(1800), now.addSecs(3600), QStringLiteral("Review")};
    fx.clock.advance(1);
    card->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardPaints.paints > 0; }));
}

TEST(Workspace, TheClockRunsEverySecondOnlyWhileTheCardCountsDown) {
    ScreenFixture fx;
    fx.b().setWorkMode(QStringLiteral("elastic"));
    fx.b().setStage(Stage::working);
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    dash.setAttribute(Qt::WA_DontShowOnScreen);
    dash.resize(Dashboard::idealSize);
    dash.show();
    const qint64 toMinute = 60000 - fx.clock.now().toMSecsSinceEpoch() % 60000;
    ASSERT_TRUE(dash.ticking());
    EXPECT_GE(dash.clockInterval(), toMinute) << "an agents' block shows nothing by the second";
    EXPECT_LE(dash.clockInterval(), toMinute + 1000);
    // A timed block counts down: every second, from the change on.
    fx.b().setWorkMode(QStringLiteral("classic"));
    fx.b().setEndAt(fx.clock.now().addSecs(25 * 60));
    EXPECT_EQ(dash.clockInterval(), 1000);
    fx.b().setStage(Stage::workPaused);
    EXPECT_GE(dash.clockInterval(), toMinute);
    fx.b().setSnoozed(true);
    fx.b().setWorkMode(QStringLiteral("elastic"));
    fx.b().setStage(Stage::working);
    EXPECT_EQ(dash.clockInterval(), 1000) << "a snoozed agents' block counts down";
}

TEST(Workspace, NoClockRunsWhileNoOneCanSeeTheWorkspace) {
    ScreenFixture fx;
    fx.b().setWorkMode(QStringLiteral("classic"));
    fx.b().setStage(Stage::working);
    fx.b().setEndAt(fx.clock.now().addSecs(25 * 60));
    RecordingOpener opener;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *dash = new Dashboard(fx.b(), *fx.app, fx.clock, &opener);
    layout->addWidget(dash);
    window.resize(Dashboard::idealSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(dash->ticking());
    // The break screens cover every display on every stage but the work stages.
    struct Case {
        const char *name;
        std::function<void()> set;
        bool ticking;
    };
    const Case cases[] = {
        {"a break", [&] { fx.b().setStage(Stage::onBreak); }, false},
        {"the wheel", [&] { fx.b().setStage(Stage::choosing); }, false},
        {"the check-in", [&] { fx.b().setStage(Stage::breakDone); }, false},
        {"the morning screen", [&] { fx.b().setStage(Stage::morning); }, false},
        {"the morning screen looked away from", [&] { fx.b().setAwayUntil(fx.clock.now().addSecs(300)); }, true},
        {"the day off", [&] { fx.b().setStage(Stage::dayOff); }, false},
        {"the evening", [&] { fx.b().setStage(Stage::evening); }, false},
        {"a paused block", [&] { fx.b().setStage(Stage::workPaused); }, true},
        {"a morning peek over the paused block", [&] { fx.b().setPeek(MorningPeek::review); }, false},
        {"the peek closed", [&] { fx.b().setPeek(std::nullopt); }, true},
        {"a ready day", [&] { fx.b().setStage(Stage::workReady); }, true},
    };
    fx.b().setBriefRunning(true);  // the brief card's writing indicator turns only while seen too
    for (const Case &c : cases) {
        c.set();
        EXPECT_EQ(dash->ticking(), c.ticking) << c.name;
        EXPECT_EQ(dash->briefCard()->spinning(), c.ticking) << c.name;
    }
    fx.b().setBriefRunning(false);
    // Under the break screens a change of the model repaints nothing; back at work the
    // countdown shows the time that passed meanwhile.
    fx.b().setStage(Stage::onBreak);
    QCoreApplication::processEvents();  // what was asked for before
    PaintCounter stagePaints;
    dash->stageCard()->installEventFilter(&stagePaints);
    fx.clock.advance(90);
    fx.b().setStareSeconds(30);
    fx.b().setHistory({});
    QCoreApplication::processEvents();
    EXPECT_EQ(stagePaints.paints, 0);
    fx.b().setStage(Stage::working);
    EXPECT_TRUE(dash->ticking());
    EXPECT_EQ(dash->clockInterval(), 1000);
    EXPECT_EQ(dash->stageCard()->readout(fx.clock.now()).centre.main, QStringLiteral("23:30"));

    // Minimised: no clock, whatever the model does; restored: the clock again.
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dash->ticking(); }));
    fx.b().setEndAt(fx.clock.now().addSecs(600));
    EXPECT_FALSE(dash->ticking()) << "a change of the model while minimised";
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dash->ticking(); }));
}

TEST(Workspace, ShownUnderTheBreakScreensTheBriefIsLaidOutAsFarAsItsBodyShows) {
    ScreenFixture fx;
    QString brief = QStringLiteral("# Head\n\n");
    for (int i = 0; i < 40; ++i) brief += QStringLiteral("- A line of the brief that runs on and on.\n");
    fx.b().setBriefing(brief);
    fx.b().setStage(Stage::onBreak);
    RecordingOpener opener;
    const std::unique_ptr<Dashboard> dash = shownDashboard(fx, opener);
    ASSERT_TRUE(dash);
    BriefingView *card = dash->briefCard();
    EXPECT_GE(card->page()->layout().height, card->body()->viewport()->height());
}

TEST(Workspace, EveryButtonIsWholeInItsWindowAtEverySize) {
    ScreenFixture fx(balanceCatalog());
    RecordingOpener opener;
    Dashboard dash(fx.b(), *fx.app, fx.clock, &opener);
    TopBar::Facts facts = dash.topBar();
    facts.syncBadge = true;
    facts.rooms = QStringLiteral("Rooms (12)");
    const QSize sizes[] = {Dashboard::minimumSize, Dashboard::idealSize, {1280, 800}, {1366, 768},
                           {1728, 1117},           {2560, 1440}};
    for (const QSize size : sizes) {
        for (const bool elastic : {false, true}) {
            facts.elastic = elastic;
            const Dashboard::Layout l = Dashboard::layoutOf(facts, size, 330);
            const QRectF window(QPointF(0, 0), size);
            ASSERT_EQ(l.top.buttons.size(), 4);
            for (const TopBar::Capsule &c : l.top.buttons) {
                EXPECT_TRUE(window.contains(c.rect)) << c.name.toStdString() << " at " << size.width();
                EXPECT_GT(c.rect.left(), l.top.badge.right()) << c.name.toStdString() << " clear of the brand";
            }
            for (const QRect &card : {l.stage, l.balance, l.plan})
                EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(card)) << size.width() << "x" << size.height();
        }
    }
    // The stage card's buttons, in every stage, lie whole inside the card.
    LiveStageCard card(fx.b(), *fx.app, fx.clock);
    for (int stage = 0; stage <= int(Stage::evening); ++stage)
        for (const bool locked : {false, true}) {
            fx.b().setStage(Stage(stage));
            fx.b().setWorkEnd(locked ? 0 : 24);
            const LiveStageCard::Readout r = card.readout(fx.clock.now());
            const LiveStageCard::Layout l = LiveStageCard::layoutOf(r, 308);
            ASSERT_EQ(l.buttons.size(), r.buttons.size());
            for (const QRectF &b : l.buttons) EXPECT_TRUE(QRectF(0, 0, 308, l.height).contains(b)) << stage;
            if (r.workAnyway) EXPECT_TRUE(QRectF(0, 0, 308, l.height).contains(l.workAnyway)) << stage;
        }
}

// The last break's line: a mark drawn by a text face (the card's own ✓ for an
// activity that is gone, or a "→", "•" or "★" the user chose) stands on the
// baseline of the text beside it, not on the colour emoji font's, which comes
// first in its font; a colour emoji keeps the line's top.
TEST(BalanceCard, TheLastLinesTextSymbolStandsOnTheTextsBaseline) {
    const struct {
        QString mark;
        bool onBaseline;
    } rows[] = {{QStringLiteral("\u2713"), true},
                {QStringLiteral("\u2192"), true},
                {QStringLiteral("\u2022"), true},
                {QStringLiteral("\u2605"), true},
                {QStringLiteral("🚶"), false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mark.toStdString());
        Catalog c = balanceCatalog();
        c.activities[0].emoji = row.mark;
        ScreenFixture fx(c);
        const QString id = row.mark == QStringLiteral("\u2713") ? QStringLiteral("gone") : QStringLiteral("walk");
        fx.b().setHistory({record(id, "outdoors", fx.clock.now().addSecs(-600), true)});
        BalanceCard card(fx.b());
        card.resize(308, 420);
        card.refresh();
        const BalanceCard::Readout r = card.readout();
        ASSERT_TRUE(r.last);
        ASSERT_EQ(r.last->emoji, row.mark);
        const BalanceCard::Layout &l = card.layout();
        const qreal markBaseline =
            l.lastMark.y() + WFText::prepare(row.mark, BalanceCard::lastMarkFont(row.mark)).ascent;
        const qreal textBaseline =
            l.lastText.y() + WFText::prepare(r.last->text, BalanceCard::lastTextFont(), l.lastTextWidth, 1).ascent;
        // The text has the rest of the line and no more: a long name is cut at the line's end.
        EXPECT_NEAR(l.lastText.x() + l.lastTextWidth, l.closing.first().right(), 0.01);
        EXPECT_GT(l.lastTextWidth, 0);
        if (row.onBaseline)
            EXPECT_NEAR(markBaseline, textBaseline, 0.01);
        else
            EXPECT_EQ(l.lastMark.y(), l.closing.first().top());
    }
}
