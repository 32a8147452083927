// The Activities tab: sections, the on/off checkbox, add and delete, the
// starter-list restore and the file opener.

#include "engine/starter.h"
#include "settings/window/activities_tab.h"
#include "settings/window/activity_editor.h"
#include "settings_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Exercises the Activities tab by acting on its widgets and then comparing three places: the tree,
// the model's selection and the catalog read back from disk. The tree is flat: section titles and
// activity rows are both top-level items, and rowOf and headers tell them apart by the id held
// under Qt::UserRole. Rows are looked up by id at each use, so no test holds an item pointer
// across a model change. Changes reach the file as they are made, so no test has a save step.
QTreeWidgetItem *rowOf(ActivitiesTab &tab, const QString &id) {
    QTreeWidget *list = tab.list();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == id) return list->topLevelItem(i);
    // Null means that no row carries the id, which the delete test relies on. Callers that use the
    // result directly must pass an id that is listed.
    return nullptr;
}
// A title is an item with no data at all under Qt::UserRole, so an activity with an empty id would
// still not count as a title.
QStringList headers(ActivitiesTab &tab) {
    QStringList out;
    QTreeWidget *list = tab.list();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!list->topLevelItem(i)->data(0, Qt::UserRole).isValid()) out << list->topLevelItem(i)->text(0);
    return out;
}
}  // namespace

TEST(ActivitiesTabTest, SectionsAreTheDeclaredCategoriesWithActivitiesThenTheUndeclared) {
    SettingsFixture fx(smallCatalog());
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    // "garden" is declared but has no activity: no section.
    EXPECT_EQ(headers(tab), QStringList({"Move", "Rest", "Social"}));
    const ActivitiesTab::Sections expected{{"move", {"walk"}}, {"rest", {"nap", "tea"}}, {"social", {"call"}}};
    // Unlike headers(), this compares raw keys and ids. "social" comes last because its activity
    // names a category that the catalog doesn't declare.
    EXPECT_EQ(tab.sections(), expected);
    EXPECT_EQ(rowOf(tab, "nap")->text(0), QStringLiteral("🙂 nap"));
}

TEST(ActivitiesTabTest, UncheckingAndCheckingAgainLeavesNoOffKeyAndCountsTheActivitiesOn) {
    SettingsFixture fx(smallCatalog());
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    EXPECT_EQ(tab.countLabel()->text(), "4 of 4 on");
    rowOf(tab, "tea")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(tab.countLabel()->text(), "3 of 4 on");
    EXPECT_TRUE(fx.fileBytes().contains("\"off\""));
    // The stored flag is the reverse of the check box: unchecked is written as off = true.
    EXPECT_EQ(fx.fileCatalog().activities[3].off, std::optional<bool>(true));
    rowOf(tab, "tea")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(tab.countLabel()->text(), "4 of 4 on");
    // Searching the raw bytes for the quoted key also catches an "off": false left behind;
    // switching on has to remove the key.
    EXPECT_FALSE(fx.fileBytes().contains("\"off\""));
    EXPECT_EQ(tab.sections().size(), 3);
}

TEST(ActivitiesTabTest, AddSelectsTheNewActivityAndDeleteNeedsASelection) {
    SettingsFixture fx(smallCatalog());
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    EXPECT_EQ(tab.findChild<QStackedWidget *>()->currentIndex(), 1);  // the placeholder

    tab.addButton()->click();
    // The test needs the new id to be the same on every run, since the row, the editor and the
    // deletion are all checked by it.
    ASSERT_EQ(fx.m().sel(), std::optional<QString>("my-abcdef"));
    EXPECT_TRUE(tab.removeButton()->isEnabled());
    ASSERT_NE(rowOf(tab, "my-abcdef"), nullptr);
    EXPECT_TRUE(rowOf(tab, "my-abcdef")->isSelected());
    EXPECT_EQ(tab.editor()->id(), std::optional<QString>("my-abcdef"));
    EXPECT_EQ(tab.findChild<QStackedWidget *>()->currentIndex(), 0);
    // The four activities of the small catalog plus the new one, already on disk.
    EXPECT_EQ(fx.fileCatalog().activities.size(), 5);

    tab.removeButton()->click();
    // Deleting clears the selection instead of moving it to a neighbouring row.
    EXPECT_EQ(fx.m().sel(), std::nullopt);
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    EXPECT_EQ(rowOf(tab, "my-abcdef"), nullptr);
    EXPECT_EQ(fx.fileCatalog().activities.size(), 4);
}

TEST(ActivitiesTabTest, ChoosingARowSelectsItsActivity) {
    SettingsFixture fx(smallCatalog());
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    tab.list()->setCurrentItem(rowOf(tab, "walk"));
    EXPECT_EQ(fx.m().sel(), std::optional<QString>("walk"));
    EXPECT_EQ(tab.editor()->id(), std::optional<QString>("walk"));
    // Now the other direction: the model changes and the list has to follow, dropping the old
    // row's selection as well.
    fx.m().setSel(QStringLiteral("call"));
    EXPECT_TRUE(rowOf(tab, "call")->isSelected());
    EXPECT_FALSE(rowOf(tab, "walk")->isSelected());
}

TEST(ActivitiesTabTest, RestoringTheStarterListAsksFirstAndReplacesOnlyTheActivities) {
    Catalog mine = smallCatalog();
    // Latitude and checklist are set so that a restore replacing the whole catalog would fail the
    // comparison at the end.
    mine.latitude = 47.3769;
    mine.checklist = QStringList{"Coffee"};
    SettingsFixture fx(mine);
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    const QByteArray before = fx.fileBytes();

    tab.restoreButton()->click();
    // The tab is never shown here, so isVisible() would be false for its children; isVisibleTo()
    // tells whether they would appear along with the tab.
    EXPECT_TRUE(tab.replaceButton()->isVisibleTo(&tab));
    tab.cancelButton()->click();
    EXPECT_FALSE(tab.replaceButton()->isVisibleTo(&tab));
    EXPECT_TRUE(tab.restoreButton()->isVisibleTo(&tab));
    // Neither asking nor cancelling may touch the file, down to the byte.
    EXPECT_EQ(fx.fileBytes(), before);

    tab.restoreButton()->click();
    tab.replaceButton()->click();
    Catalog expected = mine;
    // Built from the fixture's own clock, the one the tab was given, so both sides start from the
    // same time.
    expected.activities = Engine::freshCatalog(fx.b().now()).activities;
    EXPECT_EQ(fx.fileCatalog(), expected);
    EXPECT_TRUE(tab.restoreButton()->isVisibleTo(&tab));
}

TEST(ActivitiesTabTest, TheFileOpensInTheUsersEditor) {
    SettingsFixture fx(smallCatalog());
    ActivitiesTab tab(fx.m(), fx.b(), &fx.opener);
    tab.openFileButton()->click();
    ASSERT_EQ(fx.opener.opened.size(), 1);
    EXPECT_EQ(fx.opener.opened[0], QUrl::fromLocalFile(fx.catalogPath()));
}

TEST(ActivitiesTabTest, WithNothingSelectedTheExplanationIsShownWholeAtItsWidth) {
    // The settings window at its smallest, at its own size and large.
    for (const QSize size : {QSize(820, 600), QSize(880, 640), QSize(1600, 1000)}) {
        SettingsFixture fx(smallCatalog());
        SettingsView view(fx.m(), fx.b(), *fx.app, fx.ports());
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        const ActivitiesTab *tab = view.findChild<ActivitiesTab *>();
        ASSERT_NE(tab, nullptr);
        const QLabel *text = tab->explanation();
        ASSERT_TRUE(text->isVisible());
        EXPECT_EQ(text->width(), 360) << size.width();
        // The text is word-wrapped, so the height it needs depends on its width; a smaller label
        // would lose lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "cut at top and bottom at " << size.width();
        EXPECT_TRUE(text->parentWidget()->rect().contains(text->geometry())) << size.width();
    }
}
