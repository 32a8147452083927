// On the small laptop screens the ways out of the landed card stay whole on screen,
// however long the activity's name and how text are. (The countdown's and the check-in's
// are held by the layout tables of ways_out_test.cpp.)
#include "screens/spin_view.h"
#include "tests/screens/screen_fixture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
// Cut to two lines on the wheel's card; more lines in the narrower dial and check-in.
const QString kLongName = QStringLiteral(
    "Deep clean the whole kitchen with the oven, the fridge shelves, the pantry, the cupboards under the sink, the "
    "window sills, the skirting boards and the top of the tall cupboard");
const QString kLongHow = QStringLiteral(
    "Start high and work down: the tops of the cupboards, the hood, the tiles behind the hob. Take everything out of "
    "the fridge, wipe each shelf with warm soapy water and put back only what you will eat this week. Soak the oven "
    "racks in the sink while you do the pantry, checking the dates on every jar and tin. Empty the cupboards under "
    "the sink, throw out the dried sponges and the empty bottles, and wipe the floor of the cupboard. Finish with the "
    "counters, the sink and the floor, open the window for ten minutes and take the bin out on your way back. "
    "If there is time left, sort the drawer of odds and ends, oil the chopping boards, descale the kettle and the "
    "coffee machine, wash the tea towels and the oven gloves, and write down what ran out so the next shop is quick. "
    "Leave the room as you would like to find it tomorrow morning, with the counters clear and the dishwasher empty.");

const QSize kSizes[] = {{1280, 800}, {1366, 768}};

Catalog longCatalog() {
    Catalog c;
    c.categories = {{"home", {3, 5}}};
    Activity a = activity("kitchen", "home", 3.0, QStringList{"clean"});
    a.name = kLongName;
    a.how = kLongHow;
    c.activities = {a};
    return c;
}

struct LongDay {
    ScreenFixture f{longCatalog()};
    LongDay() {
        f.b().setAct(f.b().findActivity("kitchen"));
        f.b().setHouseLive({{"Sam", "Kitchen"}});
        f.b().setDingNote(QStringLiteral("\u231a Your phone dings when it's over."));
        DailyTodo focus;
        focus.title = QStringLiteral("Draft the quarterly summary for the whole team before the review");
        focus.createdAt = f.clock.now();
        f.b().setTodos({focus});
    }
};

void expectInside(const QWidget &view, const HitRegions &regions, const QStringList &names) {
    for (const QString &name : names) {
        const auto r = regions.rect(name);
        ASSERT_TRUE(r.has_value()) << name.toStdString();
        EXPECT_TRUE(QRectF(view.rect()).contains(*r))
            << name.toStdString() << " at y " << r->top() << "…" << r->bottom() << " of " << view.height();
    }
}
}  // namespace

TEST(WaysOutOnSmallScreens, LandedCard) {
    for (bool anchored : {false, true}) {
        for (const QSize size : kSizes) {
            SCOPED_TRACE(QStringLiteral("%1x%2%3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(anchored ? " anchored" : "")
                             .toStdString());
            LongDay d;
            d.f.b().setStage(Stage::choosing);
            d.f.b().setReel(d.f.b().catalog().activities);
            d.f.b().setSpinning(false);
            d.f.b().setAnchored(anchored);
            d.f.b().setRerolls(2);
            d.f.b().setLandedAt(d.f.clock.now().addSecs(-30));
            SpinView view(d.f.b(), *d.f.app, d.f.clock, {});
            view.resize(size);
            QImage img(size, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            view.render(p, img.size(), d.f.clock.now());
            expectInside(view, view.regions(), {"start", "reroll", "alreadyDone", "snooze", "pickMyself"});
        }
    }
}
