// On the small laptop screens the ways out of the landed card stay whole on screen,
// however long the activity's name and how text are. (The countdown's and the check-in's
// are held by the layout tables of ways_out_test.cpp.)
#include "screens/spin_view.h"
#include "tests/screens/long_texts.h"
#include "tests/screens/screen_fixture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {
using LongTexts::kLongHow;
using LongTexts::kLongName;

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
