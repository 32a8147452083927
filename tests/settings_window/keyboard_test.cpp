// The settings window from the keyboard alone: Tab shows where the focus is on
// every stop of every tab, and Escape closes the window, as the workspace, the
// rooms window and the first-run window do.

#include "app/desktop/desktop_windows.h"
#include "settings_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

struct ShownSettings {
    SettingsFixture fx{smallCatalog()};
    QPointer<SettingsView> view;
    DesktopWindows windows{fx.b(), fx.defaults, true, {}, [this]() -> QWidget * {
                               view = new SettingsView(fx.m(), fx.b(), *fx.app, fx.ports());
                               return view;
                           }};

    bool show() {
        windows.showSettings(false);
        QWidget *w = windows.settingsWindow();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
};

// A name for a stop in the failure messages: its accessible name, text or class.
QString nameOf(const QWidget *w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        return button->text();
    return QString::fromLatin1(w->metaObject()->className());
}

// Whether the focused widget shows the focus: it looks different without it.
bool showsFocus(QWidget *w) {
    const QImage with = w->grab().toImage();
    w->clearFocus();
    const QImage without = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    return with != without;
}

TEST(SettingsKeyboard, EveryStopTabReachesOnEveryTabShowsTheFocus) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    QTabWidget *tabs = s.view->tabs();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList reached, unseen;
        bool round = false;
        for (int i = 0; i < 80 && !round; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            round = w == tabs->tabBar();
            if (round) break;
            reached << nameOf(w);
            if (!showsFocus(w)) unseen << nameOf(w);
        }
        const std::string walk = reached.join(", ").toStdString();
        EXPECT_TRUE(round) << "Tab stays caught in the page: " << walk;
        EXPECT_FALSE(reached.isEmpty());
        EXPECT_EQ(unseen, QStringList()) << "reached: " << walk;
    }
}

// With no row chosen, Tab to the list puts the focus on its first activity
// without choosing it (which would open the editor).
TEST(SettingsKeyboard, TheActivityListWithNoRowChosenShowsTheFocusOnItsFirstActivity) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    auto *list = s.view->findChild<QTreeWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(s.fx.m().sel());
    s.view->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0), list->topLevelItem(1)->text(0)) << "the first activity, under its title";
    EXPECT_FALSE(s.fx.m().sel()) << "nothing chosen by the focus alone";
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST(SettingsKeyboard, EscapeClosesTheWindowFromAnyField) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    QWidget *window = s.windows.settingsWindow();
    QTabWidget *tabs = s.view->tabs();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        if (!window->isVisible()) ASSERT_TRUE(s.show());
        tabs->setCurrentIndex(tab);
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // into the page
        QWidget *inside = QApplication::focusWidget();
        ASSERT_NE(inside, nullptr);
        ASSERT_NE(inside, tabs->tabBar());
        QTest::keyClick(inside, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << "Escape in " << nameOf(inside).toStdString();
    }
}

}  // namespace
