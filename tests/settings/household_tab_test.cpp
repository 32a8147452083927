// The Household tab on fakes: the name, the shared calendar's two views and
// its creation, the count of visits, the rooms and their copy, the folder.
#include "settings_rig.h"
#include "settings/window/household_tab.h"
#include "settings/window/form_parts.h"

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The caller gives the id with its "clean-" beginning, which is what the tab's text says makes an
// activity a room.
Activity room(const QString &id, const QString &emoji, const QString &name) {
    Activity a;
    a.id = id;
    a.emoji = emoji;
    a.name = name;
    a.category = "home";
    a.groups = QStringList{"clean"};
    return a;
}

Done visit(const QString &id, const QDateTime &at) {
    Done d;
    d.id = id;
    d.category = "home";
    d.at = at;
    return d;
}

// The tab refers to the rig's fakes, so it is declared after them and destroyed before them.
struct HouseholdFixture : ::testing::Test {
    SettingsRig rig;
    std::unique_ptr<HouseholdTab> tab;

    void make() {
        tab = std::make_unique<HouseholdTab>(*rig.model, *rig.actions,
                                             HouseholdTab::Services{rig.household, rig.clipboard, rig.opener});
        tab->show();
    }
    // Works on a copy of the catalog and swaps only its activities, then hands the whole back
    // through the model, so a tab already made hears of the change.
    void setRooms(const QList<Activity> &rooms) {
        Catalog c = rig.model->cat();
        c.activities = rooms;
        rig.model->setCat(c);
    }
};

TEST_F(HouseholdFixture, RoomsLineAndCopy) {
    setRooms({});
    make();
    EXPECT_EQ(tab->rooms()->text(),
              "You have no rooms yet. Rooms are activities whose id starts with clean- (your AI "
              "setup makes them).");
    EXPECT_FALSE(tab->copyButton()->isEnabled());

    // The tab is not made again: the line and the copy button have to follow the model by
    // themselves. The rooms appear in list order, joined by a dot.
    setRooms({room("clean-kitchen", "🍳", "Kitchen reset"), room("clean-bath", "🛁", "Bathroom")});
    EXPECT_EQ(tab->rooms()->text(), QString::fromUtf8("🍳 Kitchen reset · 🛁 Bathroom"));
    tab->copyButton()->click();
    // The fake's room list only states how many activities it was given, so "rooms: 2" shows that
    // the current catalog reached it.
    EXPECT_EQ(rig.clipboard.content.value_or(""), "rooms: 2");
    EXPECT_EQ(tab->copyButton()->text(), QString::fromUtf8("Copied ✓"));
}

// Despite the wording of the line, what is counted is different times, not room ids: two rooms at
// one moment give 1, and the same two rooms 60 seconds apart give 2.
TEST_F(HouseholdFixture, ConnectedViewCountsDistinctVisitTimes) {
    rig.household.home = HomeCalendarInfo{"Wrenfield Home", "fastmail", "/cal/fastmail/home"};
    make();
    EXPECT_EQ(tab->connectedLine()->text(), QString::fromUtf8("✔ Connected to “Wrenfield Home” (fastmail)"));
    EXPECT_TRUE(tab->visits()->text().startsWith("Nothing from anyone else yet."));
    EXPECT_FALSE(tab->createButton()->isVisible());

    // One day back from the rig's clock lies within the week the line speaks of.
    const QDateTime at = rig.clock.now().addDays(-1);
    rig.brain->setHousehold({visit("clean-kitchen", at), visit("clean-bath", at)});
    EXPECT_EQ(tab->visits()->text(), "1 room from the rest of the house this week.");
    rig.brain->setHousehold({visit("clean-kitchen", at), visit("clean-bath", at.addSecs(60))});
    EXPECT_EQ(tab->visits()->text(), "2 rooms from the rest of the house this week.");
}

// The rows are a creation that works, one that fails although access is given, and one without
// access; each failure has its own words.
TEST_F(HouseholdFixture, CreatingTheCalendarSaysHowItWent) {
    struct Case {
        bool granted;
        bool makes;
        const char *status;  // empty: the connected view, no status line
    };
    const Case cases[] = {
        {true, true, ""},
        {true, false, "Couldn't make it. Is the calendar folder there and writable?"},
        {false, false, "Wrenfield needs Calendar access first (a calendar folder it can read)."},
    };
    for (const Case &c : cases) {
        rig.household.home.reset();
        rig.household.granted = c.granted;
        rig.household.made =
            c.makes ? std::optional(HomeCalendarInfo{"Wrenfield Home", "local", "/cal/local/home"}) : std::nullopt;
        make();
        // Showing the tab has already asked for one refresh, so the list is emptied to leave only
        // what the click causes.
        rig.actions->calls.clear();
        tab->createButton()->click();
        // The household is read again after a failure as well as after a success.
        EXPECT_EQ(rig.actions->calls, QStringList{"refreshHousehold"}) << c.status;
        if (c.makes) {
            EXPECT_TRUE(tab->connectedLine()->isVisible());
            EXPECT_FALSE(tab->statusLine()->isVisible());
        } else {
            EXPECT_EQ(tab->statusLine()->text(), QString::fromUtf8(c.status));
            EXPECT_TRUE(tab->statusLine()->isVisible());
        }
    }
}

// The second click follows a change of the fake's field with no signal sent, so the folder must be
// looked up at the moment of the click. Without a shared calendar the root "/cal" is opened.
TEST_F(HouseholdFixture, OpenCalendarFolderOpensTheSharedFolderElseTheRoot) {
    make();
    QPushButton *open = nullptr;
    for (QPushButton *b : tab->findChildren<QPushButton *>())
        if (b->text() == "Open Calendar Folder") open = b;
    ASSERT_NE(open, nullptr);
    open->click();
    rig.household.home = HomeCalendarInfo{"Wrenfield Home", "local", "/cal/local/home"};
    open->click();
    EXPECT_EQ(rig.opener.opened, (QList<QUrl>{QUrl::fromLocalFile("/cal"), QUrl::fromLocalFile("/cal/local/home")}));
}

TEST_F(HouseholdFixture, NameIsStoredPerKeystrokeAndLoadingWritesNothing) {
    make();
    // Nothing is stored in the fake, so this is the name it falls back to.
    EXPECT_EQ(tab->nameField()->text(), "Sam");
    EXPECT_TRUE(rig.household.calls.isEmpty());
    // The cursor stands behind the loaded name, so one key makes "Sami", and that key alone
    // already stores it.
    QTest::keyClicks(tab->nameField(), "i");
    EXPECT_EQ(rig.household.calls, QStringList{"setMemberName(Sami)"});
    tab->nameField()->clear();
    QTest::keyClick(tab->nameField(), Qt::Key_Return);
    // An empty name is passed on as it is; the tab does not put the old one back. Only the last
    // call is compared, so it does not matter how many came before.
    EXPECT_EQ(rig.household.calls.last(), "setMemberName()");
}

TEST_F(HouseholdFixture, ComingOnScreenReadsTheHouseholdAgain) {
    make();
    EXPECT_EQ(rig.actions->count("refreshHousehold"), 1);
    tab->hide();
    tab->show();
    // Being shown again is enough; no new tab and no signal from the fakes is needed.
    EXPECT_EQ(rig.actions->count("refreshHousehold"), 2);
}

}  // namespace

// The sharing steps read as a column of secondary captions under a bold
// secondary heading, a little larger than they are and smaller than the body.
TEST_F(HouseholdFixture, TheStepsAreSecondaryCaptionsUnderABoldCalloutHeading) {
    make();
    // Sizes are compared with the application's font and with each other, not with fixed numbers,
    // so the test holds on any desktop: body, then heading, then steps, each smaller than the one
    // before.
    const double body = QApplication::font().pointSizeF();
    QLabel *heading = tab->stepsHeading();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Then, in your calendar account:");
    EXPECT_EQ(FormParts::toneOf(heading), FormParts::Tone::secondary);
    EXPECT_TRUE(heading->font().bold());
    EXPECT_LT(heading->font().pointSizeF(), body);
    ASSERT_EQ(tab->steps().size(), 3);
    for (QLabel *step : tab->steps()) {
        EXPECT_EQ(FormParts::toneOf(step), FormParts::Tone::secondary) << qPrintable(step->text());
        EXPECT_FALSE(step->font().bold());
        EXPECT_LT(step->font().pointSizeF(), heading->font().pointSizeF()) << qPrintable(step->text());
    }
    // The rooms line serves as the sample of the primary colour.
    EXPECT_NE(heading->palette().color(QPalette::WindowText), tab->rooms()->palette().color(QPalette::WindowText))
        << "the heading is not in the primary colour";
}
