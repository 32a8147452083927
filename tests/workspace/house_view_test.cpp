// The rooms window: how long ago a room was done, the row rules, and the view's rows.

#include "workspace/house_view.h"

#include "brief/ago.h"
#include "kit/theme.h"
#include "tests/screens/screen_fixture.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
// Takes Berlin wall-clock time and returns the UTC instant, so the cases can be written as the
// dates a person there would read. In summer time, 00:10 on 30 March is 22:10 UTC on the 29th; a
// day count made on the UTC dates would therefore be wrong around midnight.
QDateTime berlinAt(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Berlin")).toUTC();
}

// The name is kept as given, and the view is expected to put the emoji and a space before it: "🧽 "
// plus the name is the title checked further down.
Activity room(const QString &id, const QString &name) {
    Activity a = activity(id, QStringLiteral("home"), 3.0, QStringList{QStringLiteral("clean")});
    a.emoji = QStringLiteral("🧽");
    a.name = name;
    return a;
}

// Minutes and rating are optional because a visit can be recorded without either; the row rules
// treat each gap separately.
Done visit(const QString &id, const QDateTime &at, std::optional<double> mins, std::optional<qint64> mess) {
    Done d;
    d.id = id;
    d.category = QStringLiteral("home");
    d.at = at;
    d.completed = true;
    d.mins = mins;
    d.mess = mess;
    return d;
}
}  // namespace

// The count is the difference between two calendar dates in the zone of the Cal, not elapsed time
// divided by 24 hours. Twenty minutes across midnight give "1d", while nearly 24 hours within one
// date give "today".
TEST(HouseAgo, CountsCalendarDaysAcrossDaylightSavingChanges) {
    const Cal berlin(QTimeZone("Europe/Berlin"));
    struct Case {
        const char *name;
        std::optional<QDateTime> done;
        QDateTime now;
        QString expected;
    };
    // The clock-change cases are picked so that dividing hours would fail. From 29 March 00:10 to
    // 30 March 00:30 only 23 h 20 min pass, yet the answer is "1d". From 27 March 12:00 to 30
    // March 11:30 it is 70 h 30 min, which divides to 2 but must read "3d". From 21 October 23:59
    // to 28 October 00:01 it is six days and about an hour, and must read "7d".
    const std::vector<Case> cases = {
        {"earlier today", berlinAt(2026, 3, 30, 0, 5), berlinAt(2026, 3, 30, 23, 55), "today"},
        {"late last evening, minutes ago", berlinAt(2026, 3, 29, 23, 50), berlinAt(2026, 3, 30, 0, 10), "1d"},
        {"over the spring change, under 24 h", berlinAt(2026, 3, 29, 0, 10), berlinAt(2026, 3, 30, 0, 30), "1d"},
        {"over the autumn change, over 24 h", berlinAt(2026, 10, 25, 0, 0), berlinAt(2026, 10, 26, 0, 30), "1d"},
        {"three days over the spring change", berlinAt(2026, 3, 27, 12, 0), berlinAt(2026, 3, 30, 11, 30), "3d"},
        {"a week over the autumn change", berlinAt(2026, 10, 21, 23, 59), berlinAt(2026, 10, 28, 0, 1), "7d"},
        {"a date after today", berlinAt(2026, 3, 31, 8, 0), berlinAt(2026, 3, 30, 23, 0), "-1d"},
        {"no date", std::nullopt, berlinAt(2026, 3, 30, 12, 0), "today"},
    };
    for (const auto &c : cases) EXPECT_EQ(agoText(c.done, c.now, berlin), c.expected) << c.name;
}

// Checks the pure step from a room's statistics to the texts of its row, without a view or a
// model, so each rule can be tried alone.
TEST(HouseRows, RowShowsBadgeLengthAndLastVisitByTheRules) {
    const Cal berlin(QTimeZone("Europe/Berlin"));
    // Noon in December keeps the day offsets below simple: no clock change lies in the days before
    // it, so now minus three days is noon three dates earlier.
    const QDateTime now = berlinAt(2026, 12, 14, 12, 0);
    using HouseRows::Badge;
    struct Case {
        const char *name;
        qint64 times;
        std::optional<double> avgMins;
        std::optional<qint64> mess;
        std::optional<QDateTime> lastDone;
        bool unvisited;
        std::optional<Badge> badge;
        QString length, ago;
    };
    // Ratings 1, 2 and 3 map to these three badges in this order. A rating outside that range
    // gives no badge, rather than the nearest one.
    const Badge spotless{QStringLiteral("✨ Spotless"), WFTheme::mint};
    const Badge normal{QStringLiteral("👌 Normal"), WFTheme::amber};
    const Badge rough{QStringLiteral("🔥 Rough"), WFTheme::coral};
    // The first case carries minutes, a rating and a last visit on purpose: zero visits must blank
    // them all. For a visited room, missing minutes show a dash, but a missing last visit leaves
    // the text empty, although agoText alone would answer "today" for no date. Minutes round to
    // the nearest whole, with halves going up: 12.5 gives "13m" and 12.49 gives "12m".
    const std::vector<Case> cases = {
        {"never visited shows nothing else", 0, 12.0, 3, now, true, std::nullopt, "", ""},
        {"spotless", 2, 12.0, 1, now, false, spotless, "12m", "today"},
        {"normal", 2, 12.0, 2, now.addDays(-1), false, normal, "12m", "1d"},
        {"rough", 2, 12.0, 3, now.addDays(-3), false, rough, "12m", "3d"},
        {"a member's rating above 3", 2, 12.0, 4, now.addDays(-2), false, std::nullopt, "12m", "2d"},
        {"a rating below 1", 2, 12.0, 0, now, false, std::nullopt, "12m", "today"},
        {"visited, never rated", 1, 20.0, std::nullopt, now, false, std::nullopt, "20m", "today"},
        {"no minutes recorded", 1, std::nullopt, 2, now, false, normal, "–", "today"},
        {"half a minute rounds up", 1, 12.5, std::nullopt, now, false, std::nullopt, "13m", "today"},
        {"just under a half rounds down", 1, 12.49, std::nullopt, now, false, std::nullopt, "12m", "today"},
        {"no last visit", 1, 8.0, std::nullopt, std::nullopt, false, std::nullopt, "8m", ""},
    };
    for (const auto &c : cases) {
        Brain::RoomStat s;
        s.id = QStringLiteral("den");
        s.title = QStringLiteral("🛋 Den");
        s.times = c.times;
        s.avgMins = c.avgMins;
        s.mess = c.mess;
        s.lastDone = c.lastDone;
        const HouseRows::Row r = HouseRows::row(s, now, berlin);
        EXPECT_EQ(r.title, s.title) << c.name;
        EXPECT_EQ(r.unvisited, c.unvisited) << c.name;
        EXPECT_EQ(r.badge, c.badge) << c.name;
        EXPECT_EQ(r.length, c.length) << c.name;
        EXPECT_EQ(r.ago, c.ago) << c.name;
    }
}

namespace {
// Two rooms with an activity of another kind between them, so the tests see both that the walk is
// left out and that the rooms on either side of it are kept. The second name holds markup
// characters to show that titles are taken literally.
struct HouseFixture : ScreenFixture {
    HouseFixture()
        : ScreenFixture([] {
              Catalog c;
              c.activities = {room(QStringLiteral("kitchen-clean"), QStringLiteral("Kitchen")),
                              activity(QStringLiteral("walk"), QStringLiteral("outdoors")),
                              room(QStringLiteral("bath"), QStringLiteral("<b>Bath</b> & co"))};
              return c;
          }()) {}
};

// Returns a copy, so the result stays usable after the view rebuilds its rows.
HouseRows::Row rowOf(const HouseView &view, const QString &id) {
    for (const HouseRows::Row &r : view.rows())
        if (r.id == id) return r;
    // A non-fatal failure, because the fatal assertions of the test library cannot be used in a
    // function that returns a value. The caller goes on with an empty row.
    ADD_FAILURE() << "no row " << id.toStdString();
    return {};
}

// Renders a widget without needing it on screen. The image has the widget's size and a pixel ratio
// of one, so image coordinates equal widget coordinates; the pixel searches below depend on that.
QImage draw(QWidget &w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    w.render(&p);
    return image;
}
}  // namespace

TEST(HouseViewTest, ListsTheRoomsInTheModelsOrderAndFollowsTheRecords) {
    HouseFixture fx;
    HouseView view(fx.b());
    EXPECT_EQ(view.size(), QSize(440, 380));

    const auto ids = [&] {
        QStringList out;
        for (const auto &r : view.rows()) out << r.id;
        return out;
    };
    // The expected order is read from the model rather than written out, so this holds the view to
    // the model's order whatever that is.
    QStringList expected;
    for (const auto &s : fx.b().houseStats()) expected << s.id;
    EXPECT_EQ(ids(), expected);
    ASSERT_EQ(view.rows().size(), 2);
    for (const auto &r : view.rows()) EXPECT_TRUE(r.unvisited) << r.id.toStdString();

    // A visit recorded (here: another member's, with a rating the badge does not know) shows at once.
    fx.b().setHousehold({visit(QStringLiteral("bath"), fx.clock.now().addDays(-2), 14.4, 5)});
    // No event loop runs between the model's change and this read, so the view has to rebuild its
    // rows within the setter's notification. The 14.4 minutes round down to "14m", and the rating
    // of 5 lies outside 1 to 3, so there is no badge.
    const HouseRows::Row bath = rowOf(view, QStringLiteral("bath"));
    EXPECT_FALSE(bath.unvisited);
    EXPECT_EQ(bath.badge, std::nullopt);
    EXPECT_EQ(bath.length, QStringLiteral("14m"));
    EXPECT_EQ(bath.ago, QStringLiteral("2d"));
    EXPECT_EQ(bath.title, QStringLiteral("🧽 <b>Bath</b> & co"));  // plain text, drawn as it is

    // Both rows fit the scroll area; it draws without scroll bars.
    EXPECT_GE(view.scrollArea()->height(), view.scrollArea()->widget()->height());
    EXPECT_EQ(view.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(draw(view).isNull());
}

// The age text depends on the clock as well as on the records, so a view built on one day must
// work it out again later, even when no record has changed.
TEST(HouseViewTest, ReadsTheDayAgainWhenShownOnALaterDay) {
    HouseFixture fx;
    fx.b().setHistory({visit(QStringLiteral("kitchen-clean"), fx.clock.now(), 10, 1)});
    HouseView view(fx.b());
    // The view still gets its show event, which is what the test needs, but no window appears on
    // the desktop.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    const QString kitchen = QStringLiteral("kitchen-clean");
    ASSERT_EQ(rowOf(view, kitchen).ago, QStringLiteral("today"));
    fx.clock.advance(2 * 86400);
    view.show();
    EXPECT_EQ(rowOf(view, kitchen).ago, QStringLiteral("2d"));
    // While open, a new day shows with the model's next change.
    fx.clock.advance(86400);
    // This setting has nothing to do with rooms; it serves as an unrelated model change that makes
    // the open view read the clock again.
    fx.b().setStareSeconds(3);
    EXPECT_EQ(rowOf(view, kitchen).ago, QStringLiteral("3d"));
}

// The header: the title in ink to the right of the symbol, above its muted line.
TEST(HouseViewTest, TheHeaderShowsTheTitleBesideTheSymbolAboveItsLine) {
    HouseFixture fx;
    HouseView view(fx.b());
    const QImage image = draw(view);
    const int listTop = view.scrollArea()->geometry().top();
    // Pixels of the title's ink (bright in every channel; the line's ink is not).
    QRect title;
    for (int y = 0; y < listTop; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The darkest channel has to reach 225, which rules out coloured pixels as well as dim
            // ones. Each hit widens the rectangle, which ends up as the bounding box of the title.
            if (qMin(c.red(), qMin(c.green(), c.blue())) >= 225) title |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(title.isEmpty());
    // The area between the view's margins of 20 and the gap of 12 above the list. At a width of
    // 440 it is 400 wide and ends at listTop - 12.
    const QRect header(20, 20, image.width() - 40, listTop - 12 - 20);
    EXPECT_TRUE(header.contains(title)) << title.x() << "," << title.y() << " " << title.width() << "x" << title.height();
    EXPECT_GT(title.left(), 20 + 12) << "right of the symbol";
    EXPECT_LT(title.bottom(), header.center().y() + 2) << "in the header's upper half";
}

TEST(HouseViewTest, ACatalogWithoutRoomsShowsTheEmptyState) {
    Catalog c;
    c.activities = {activity(QStringLiteral("walk"), QStringLiteral("outdoors"))};
    ScreenFixture fx(c);
    HouseView view(fx.b());
    EXPECT_TRUE(view.rows().isEmpty());
    // The scroll area leaves room for the empty text under it.
    EXPECT_LT(view.scrollArea()->geometry().bottom(), 380 - 20 - 12);
    // The text draws in the muted ink near the bottom left.
    const QImage image = draw(view);
    // Looks for one pixel that differs from the canvas colour in the strip from y 340 to 359, just
    // above the bottom margin of 20. Both loops stop at the first hit.
    bool muted = false;
    for (int y = 380 - 40; y < 380 - 20 && !muted; ++y)
        for (int x = 20; x < 200 && !muted; ++x) muted = image.pixel(x, y) != WFTheme::canvas.rgb();
    EXPECT_TRUE(muted);
}
