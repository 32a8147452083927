// The settings window from the keyboard alone: Tab shows where the focus is on
// every stop of every tab and scrolls it into view, and Escape closes the window,
// as the workspace, the rooms window and the first-run window do; a click on a
// field scrolls nothing.

#include "app/desktop/desktop_windows.h"
#include "settings_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

// Whether `w` lies whole inside the visible part of every scroll area around it.
bool inView(QWidget *w) {
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(p);
        if (!area) continue;
        const QRect shown = area->viewport()->rect();
        const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        if (!shown.contains(at)) return false;
    }
    return true;
}

// Every scroll area of the page shown at its top (`end` false) or its end.
void scrollPage(QWidget *page, bool end) {
    for (auto *area : page->findChildren<QAbstractScrollArea *>()) {
        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(end ? bar->maximum() : bar->minimum());
    }
}

// The stops of the current page, from the tab bar round to it again with `key`;
// `check` sees each stop as it takes the focus and names the faults it finds.
struct Walk {
    QStringList reached, faults;
    bool round = false;
};
Walk walkPage(QTabWidget *tabs, Qt::Key key, const std::function<bool(QWidget *)> &check) {
    Walk walk;
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget *w = QApplication::focusWidget();
        if (!w) break;
        walk.round = w == tabs->tabBar();
        if (walk.round) break;
        walk.reached << nameOf(w);
        if (!check(w)) walk.faults << nameOf(w);
    }
    return walk;
}

TEST(SettingsKeyboard, EveryStopTabReachesOnEveryTabShowsTheFocus) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    QTabWidget *tabs = s.view->tabs();
    // Each tab as it opens, and the Activities tab once more with an activity in its editor.
    QList<std::pair<int, std::optional<QString>>> pages;
    for (int tab = 0; tab < tabs->count(); ++tab) pages.append({tab, std::nullopt});
    pages.append({0, QStringLiteral("walk")});
    for (const auto &[tab, chosen] : pages) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString() + (chosen ? " editing " + chosen->toStdString() : ""));
        tabs->setCurrentIndex(tab);
        s.fx.m().setSel(chosen);
        const Walk walk = walkPage(tabs, Qt::Key_Tab, showsFocus);
        const std::string stops = walk.reached.join(", ").toStdString();
        EXPECT_TRUE(walk.round) << "Tab stays caught in the page: " << stops;
        EXPECT_FALSE(walk.reached.isEmpty());
        EXPECT_EQ(walk.faults.join(", ").toStdString(), "") << "shown without a focus; reached: " << stops;
    }
}

// A page entered from the tab bar at its far end (Tab into a page scrolled down,
// Shift+Tab into one at its top) shows each stop as it takes the focus.
TEST(SettingsKeyboard, EveryStopIsScrolledIntoViewAsItTakesTheFocus) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    QTabWidget *tabs = s.view->tabs();
    QList<std::pair<int, std::optional<QString>>> pages;
    for (int tab = 0; tab < tabs->count(); ++tab) pages.append({tab, std::nullopt});
    pages.append({0, QStringLiteral("walk")});
    for (const auto &[tab, chosen] : pages) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(tabs->tabText(tab).toStdString() + (chosen ? " editing " + chosen->toStdString() : "") +
                         (key == Qt::Key_Tab ? ", Tab from its end" : ", Shift+Tab from its top"));
            tabs->setCurrentIndex(tab);
            s.fx.m().setSel(chosen);
            QApplication::processEvents();
            scrollPage(tabs->currentWidget(), key == Qt::Key_Tab);
            const Walk walk = walkPage(tabs, key, inView);
            EXPECT_TRUE(walk.round);
            EXPECT_EQ(walk.faults.join(", ").toStdString(), "") << "reached: " << walk.reached.join(", ").toStdString();
        }
    }
}

// A check box cut by a form's edge (half shown at the bottom, or half gone at the top) ticks
// on the first click, a press and a release where it shows, and the form stays where it is:
// scrolled into view on the press, the box would move from under the release.
TEST(SettingsKeyboard, AClickOnACheckBoxCutByTheFormsEdgeTicksItAndScrollsNothing) {
    ShownSettings s;
    ASSERT_TRUE(s.show());
    QWidget *window = s.windows.settingsWindow();
    ASSERT_NE(window->windowHandle(), nullptr);
    QTabWidget *tabs = s.view->tabs();
    QList<std::pair<int, std::optional<QString>>> pages;
    for (int tab = 0; tab < tabs->count(); ++tab) pages.append({tab, std::nullopt});
    pages.append({0, QStringLiteral("walk")});
    int clicked[2] = {0, 0};
    for (const auto &[tab, chosen] : pages) {
        tabs->setCurrentIndex(tab);
        s.fx.m().setSel(chosen);
        QApplication::processEvents();
        for (auto *area : tabs->currentWidget()->findChildren<QScrollArea *>()) {
            if (!area->isVisible() || !area->widget()) continue;
            QScrollBar *bar = area->verticalScrollBar();
            for (auto *box : area->widget()->findChildren<QCheckBox *>()) {
                if (!box->isVisible()) continue;
                for (const bool atBottom : {true, false}) {
                    SCOPED_TRACE(tabs->tabText(tab).toStdString() + ": " + box->text().toStdString() +
                                 (atBottom ? ", cut at the bottom" : ", cut at the top"));
                    // The scroll position that shows the box's upper half at the viewport's
                    // bottom edge, or its lower half at the top edge.
                    const int top = box->mapTo(area->widget(), QPoint(0, 0)).y(), half = box->height() / 2;
                    const int value = atBottom ? top + half - area->viewport()->height() : top + half;
                    if (value < bar->minimum() || value > bar->maximum()) continue;
                    tabs->tabBar()->setFocus(Qt::TabFocusReason);
                    bar->setValue(value);
                    QApplication::processEvents();
                    QStyleOptionButton option;
                    option.initFrom(box);
                    option.text = box->text();
                    const int x = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center().x();
                    const QPoint inBox(x, atBottom ? half / 2 : box->height() - half / 2);
                    ASSERT_TRUE(area->viewport()->rect().contains(box->mapTo(area->viewport(), inBox)));
                    const QPoint at = box->mapTo(window, inBox);
                    // Clicked, whatever the tab then makes of it (a login item the system
                    // refuses shows unticked again).
                    QSignalSpy clicks(box, &QAbstractButton::clicked);
                    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
                    EXPECT_EQ(clicks.count(), 1) << "the click was lost";
                    EXPECT_EQ(bar->value(), value) << "the form scrolled under the pointer";
                    ++clicked[atBottom];
                }
            }
        }
    }
    EXPECT_GT(clicked[true], 0) << "no box could be cut at the bottom";
    EXPECT_GT(clicked[false], 0) << "no box could be cut at the top";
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
