/*
 * Builds the tab pages in tag order, so a page's index in the tab widget is also its tag and the
 * number kept in the model. After that it only passes changes between the two, closes the window
 * on Escape and prompts the model to look at the disk.
 */
#include "settings/window/settings_view.h"

#include "settings/settings_model.h"
#include "settings/window/save_error_line.h"
#include "settings/window/tab_pages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(SettingsModel &m, Brain &b, AppActions &app, SettingsPorts ports, QWidget *parent)
    : QWidget(parent), m_(m), tabs_(new QTabWidget(this)) {
    setMinimumSize(minimum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addWidget(new SaveErrorLine(m));  // above every tab
    layout->addWidget(tabs_, 1);
    tabs_->setDocumentMode(false);
    const TabContext context{m, b, app, ports};
    for (int tag = 0; tag < SettingsTabs::count; ++tag)
        tabs_->addTab(SettingsTabs::make(tag, context), SettingsTabs::label(tag));
    if (m.tab() >= 0 && m.tab() < SettingsTabs::count) tabs_->setCurrentIndex(m.tab());
    // Connected after the pages are added and the model's tab is restored: adding the first page
    // makes index 0 current, and this handler would have stored that 0 over the remembered tab.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) m_.setTab(index);
    });
    connect(&m, &SettingsModel::tabChanged, this, [this] {
        if (m_.tab() >= 0 && m_.tab() < SettingsTabs::count && tabs_->currentIndex() != m_.tab())
            tabs_->setCurrentIndex(m_.tab());
    });
}

void SettingsView::keyPressEvent(QKeyEvent *e) {
    // What a field or list leaves over comes here: an open list of a picker
    // takes its own Escape first.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        window()->close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void SettingsView::changeEvent(QEvent *e) {
    // Activation changes arrive on losing focus as well as on gaining it, so the check below lets
    // only the gain through.
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) m_.reloadIfChangedOnDisk();
}
