// The Morning tab: the built-in list until the first change, moves, removal,
// editing in place, and the add field.

#include "engine/starter.h"
#include "settings/window/morning_tab.h"
#include "settings/window/symbol_button.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The small catalog has no checklist of its own, so the rows shown here are the starter list. One
// move writes all seven items to the file, the five untouched ones included.
TEST(MorningTabTest, TheBuiltInListStandsInUntilTheFirstChangeStoresItWhole) {
    SettingsFixture fx(smallCatalog());
    MorningTab tab(fx.m());
    const QStringList starter = Engine::morningChecklist();
    // Fatal checks, because the lines below index rows up to 6.
    ASSERT_EQ(starter.size(), 7);
    ASSERT_EQ(tab.rows().size(), 7);
    EXPECT_EQ(tab.rows()[1].text->text(), starter[1]);
    EXPECT_FALSE(tab.rows()[0].up->isEnabled());
    EXPECT_FALSE(tab.rows()[6].down->isEnabled());
    EXPECT_TRUE(tab.rows()[6].up->isEnabled());
    tab.rows()[1].up->click();
    QStringList moved = starter;
    moved.swapItemsAt(0, 1);
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(moved));
    EXPECT_EQ(tab.rows()[0].text->text(), starter[1]);
}

TEST(MorningTabTest, RemovingEveryItemLeavesAnEmptyListNotTheBuiltInOne) {
    Catalog c = smallCatalog();
    c.checklist = QStringList{"Coffee", "Plan"};
    SettingsFixture fx(c);
    MorningTab tab(fx.m());
    tab.rows()[0].trash->click();
    ASSERT_EQ(tab.rows().size(), 1);
    EXPECT_FALSE(tab.rows()[0].up->isEnabled());
    EXPECT_FALSE(tab.rows()[0].down->isEnabled());
    // Index 0 again: with "Coffee" gone, "Plan" has moved up to be the only row.
    tab.rows()[0].trash->click();
    EXPECT_TRUE(tab.rows().isEmpty());
    // A stored empty list differs from no list at all. An unreadable file would decode to a
    // catalog without a checklist and fail here.
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(QStringList{}));
}

TEST(MorningTabTest, EachKeystrokeIsStoredUntrimmedAndAnEmptyItemStays) {
    Catalog c = smallCatalog();
    c.checklist = QStringList{"Coffee", "Plan"};
    SettingsFixture fx(c);
    MorningTab tab(fx.m());
    tab.show();
    // A widget gets keyboard focus only in the active window, and the last check depends on that
    // focus.
    QApplication::setActiveWindow(&tab);
    QLineEdit *field = tab.rows()[1].text;
    field->setFocus();
    QTest::keyClicks(field, " ");
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(QStringList{"Coffee", "Plan "}));
    // Selecting the whole text lets one Backspace take "Plan " to "" in a single edit.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(QStringList{"Coffee", ""}));
    // The field pointer was taken before both edits, so this also shows that storing an edit
    // leaves the row being typed in alive and focused.
    EXPECT_TRUE(field->hasFocus());
}

TEST(MorningTabTest, ReturnAddsTheTrimmedTextAndSpacesAloneAddNothing) {
    Catalog c = smallCatalog();
    c.checklist = QStringList{"Coffee"};
    SettingsFixture fx(c);
    MorningTab tab(fx.m());
    QLineEdit *draft = tab.draftField();
    draft->setText("  \t");
    EXPECT_FALSE(tab.addButton()->isEnabled());
    QTest::keyClick(draft, Qt::Key_Return);
    // A refused draft stays in the field; only an accepted one clears it.
    EXPECT_EQ(draft->text(), "  \t");
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(QStringList{"Coffee"}));
    // Only the outer space and tab go; the spaces between the words stay.
    draft->setText(" 🚰 Water bottle filled\t");
    QTest::keyClick(draft, Qt::Key_Return);
    EXPECT_EQ(draft->text(), "");
    EXPECT_EQ(fx.fileCatalog().checklist, std::optional<QStringList>(QStringList{"Coffee", "🚰 Water bottle filled"}));
    EXPECT_EQ(tab.rows().size(), 2);
    draft->setText("Stretch");
    tab.addButton()->click();
    EXPECT_EQ(fx.fileCatalog().checklist->last(), "Stretch");
}
