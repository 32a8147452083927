// The Balance tab: aim and limit kept in step, new categories, removing an empty one.

#include "settings/window/balance_tab.h"
#include "settings/window/symbol_button.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Checks the Balance tab's rules for a category's aim and limit, and for adding and removing
// categories, by setting its widgets and reading back the model or the file. withRule gives "rest"
// a chosen aim and limit on top of the small catalog, so a test can start from a pair that is
// equal, apart or beyond the steppers' usual range. Rows are fetched by category key through
// tab.row() at each check, after the change that may have altered them.
Catalog withRule(qint64 target, qint64 cap) {
    Catalog c = smallCatalog();
    c.categories.insert(QStringLiteral("rest"), CategoryRule{target, cap});
    return c;
}
}  // namespace

TEST(BalanceTabTest, TheAimPullsTheLimitUpAndTheLimitPullsTheAimDown) {
    struct Case {
        qint64 target, cap;
        bool aim;  // which box is set
        int to;
        CategoryRule stored;
    };
    // From 3/3, an aim of 4 lifts the limit to 4; from 5/6, a limit of 2 lowers the aim to 2. From
    // 2/6, an aim of 5 still fits and leaves the limit at 6. From 12/12, a limit of 11 gives
    // 11/11, so an aim above the usual maximum of 8 is pulled down just as far as the limit, not
    // to 8.
    const QList<Case> cases{
        {3, 3, true, 4, {4, 4}}, {5, 6, false, 2, {2, 2}}, {5, 6, false, 0, {0, 0}},
        {2, 6, true, 5, {5, 6}}, {2, 6, false, 4, {2, 4}}, {12, 12, false, 11, {11, 11}},
    };
    for (const Case &c : cases) {
        SettingsFixture fx(withRule(c.target, c.cap));
        BalanceTab tab(fx.m());
        QSpinBox *box = c.aim ? tab.row("rest").aim : tab.row("rest").limit;
        box->setValue(c.to);
        EXPECT_EQ(fx.fileCatalog().categories.value("rest"), c.stored) << c.target << "/" << c.cap << " -> " << c.to;
        EXPECT_EQ(tab.row("rest").aim->value(), c.stored.target);
        EXPECT_EQ(tab.row("rest").limit->value(), c.stored.cap);
    }
}

TEST(BalanceTabTest, TheStepperRangesStopAtTheirEndsAndAStoredValueBeyondStays) {
    // Both values lie above the maximums of 8 and 10 that the "move" row shows below.
    SettingsFixture fx(withRule(12, 14));
    BalanceTab tab(fx.m());
    const QByteArray before = fx.fileBytes();
    EXPECT_EQ(tab.row("rest").aim->value(), 12);
    EXPECT_EQ(tab.row("rest").limit->value(), 14);
    // Building the tab must not clamp the stored pair and write it back.
    EXPECT_EQ(fx.fileBytes(), before);
    EXPECT_EQ(tab.row("move").aim->maximum(), 8);
    EXPECT_EQ(tab.row("move").limit->maximum(), 10);
    EXPECT_EQ(tab.row("move").aim->minimum(), 0);
    EXPECT_EQ(tab.row("move").aim->text(), "Aim for 2/day");
    EXPECT_EQ(tab.row("move").limit->text(), "Limit 4");
}

TEST(BalanceTabTest, NewCategories) {
    struct Case {
        QString typed;
        bool enabled;
        QString key;  // empty: nothing added
    };
    // Ends are trimmed, letters lowered and each inner space becomes one hyphen, so two spaces
    // give two hyphens. "REST" becomes the existing key "rest": the button is enabled, yet nothing
    // is added.
    const QList<Case> cases{
        {"  Side Project\t", true, "side-project"},
        {"a  b", true, "a--b"},
        {"REST", true, ""},
        {" \t ", false, ""},
    };
    for (const Case &c : cases) {
        // The 2/5 rule differs from the 1/3 that a new category gets, so overwriting "rest" when
        // "REST" is typed would show up in the comparison.
        SettingsFixture fx(withRule(2, 5));
        BalanceTab tab(fx.m());
        const Catalog before = fx.m().cat();
        tab.newNameField()->setText(c.typed);
        EXPECT_EQ(tab.addButton()->isEnabled(), c.enabled) << qPrintable(c.typed);
        QTest::keyClick(tab.newNameField(), Qt::Key_Return);  // Return does not add
        EXPECT_EQ(fx.m().cat(), before);
        // For the blank name the button is disabled, so this click does nothing.
        tab.addButton()->click();
        Catalog expected = before;
        if (!c.key.isEmpty()) expected.categories.insert(c.key, CategoryRule{1, 3});
        EXPECT_EQ(fx.m().cat(), expected) << qPrintable(c.typed);
        // The field is emptied after a click even when the name was a duplicate and nothing was
        // added.
        if (c.enabled) {
            EXPECT_EQ(tab.newNameField()->text(), "") << qPrintable(c.typed);
        }
        if (!c.key.isEmpty()) {
            EXPECT_TRUE(tab.keys().contains(c.key));
        }
    }
    SettingsFixture fx(smallCatalog());
    BalanceTab tab(fx.m());
    tab.newNameField()->setText(" Side Project ");
    tab.addButton()->click();
    EXPECT_EQ(tab.row("side-project").title->text(), "Side Project");
}

TEST(BalanceTabTest, CountsAndTheRemovalOfAnEmptyCategory) {
    Catalog c = smallCatalog();
    // A switched-off activity still belongs to its category, so "move" counts 0 activities on but
    // can't be removed, while "garden", which has none, can.
    c.activities[1].off = true;  // walk, the only "move" activity
    SettingsFixture fx(c);
    BalanceTab tab(fx.m());
    // "social" is missing because rows come from the declared categories, not from those that
    // activities name.
    EXPECT_EQ(tab.keys(), QStringList({"garden", "move", "rest"}));
    EXPECT_EQ(tab.row("rest").count->text(), "2 activities on");
    EXPECT_EQ(tab.row("move").count->text(), "0 activities on");
    EXPECT_EQ(tab.row("garden").count->text(), "0 activities on");
    EXPECT_TRUE(tab.row("move").trash->isHidden());
    EXPECT_FALSE(tab.row("garden").trash->isHidden());
    EXPECT_EQ(BalanceTab::countLine(1), "1 activity on");
    tab.row("garden").trash->click();
    EXPECT_EQ(tab.keys(), QStringList({"move", "rest"}));
    EXPECT_FALSE(fx.fileCatalog().categories.contains("garden"));
}

TEST(BalanceTabTest, KeysAreShownAsPlainText) {
    Catalog c = smallCatalog();
    c.categories.insert(QStringLiteral("<b>odd</b>"), CategoryRule{1, 3});
    SettingsFixture fx(c);
    BalanceTab tab(fx.m());
    const QLabel *title = tab.row("<b>odd</b>").title;
    // QLabel guesses the format by default and would show this key as bold text without its tags.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), "<b>odd</b>");
}
