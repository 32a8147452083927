/*
 * Shows the catalog's activities grouped by category beside either the editor or a placeholder
 * page, and turns clicks into calls on the settings model. Control runs in a loop: a click changes
 * the model, its catChanged or selChanged signal comes back, and the refresh methods bring the
 * widgets in line with it. The refreshes block the list's signals, so that their own changes don't
 * start the loop again. shown_, rows_ and headers_ describe one layout and have to be replaced
 * together, while the selected id lives in the model.
 */
#include "settings/window/activities_tab.h"

#include "engine/starter.h"
#include "model/brain.h"
#include "platform/opener/opener.h"
#include "kit/pretty.h"
#include "settings/settings_model.h"
#include "settings/window/activity_editor.h"
#include "settings/window/focus_button.h"
#include "settings/window/symbol_button.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Holds the activity id of a row. Section titles have no value under this role, so an invalid
// QVariant is how the handlers tell a title from an activity.
constexpr int idRole = Qt::UserRole;

bool isOn(const Activity &a) { return !a.off.value_or(false); }

// Declared categories in order, then the undeclared ones in plain text order;
// a category without activities gives no section.
ActivitiesTab::Sections sectionsOf(const Catalog &cat, const QStringList &declared) {
    // With declared categories [work, home] and activities in zoo, home, art and home, the orphans
    // become [art, zoo], and the sections are home with two ids, art and zoo; work is left out.
    // Ids keep catalog order within a section, which refreshList relies on.
    QStringList orphans;
    for (const Activity &a : cat.activities)
        if (!declared.contains(a.category) && !orphans.contains(a.category)) orphans << a.category;
    std::sort(orphans.begin(), orphans.end());
    ActivitiesTab::Sections sections;
    for (const QString &name : declared + orphans) {
        QStringList ids;
        for (const Activity &a : cat.activities)
            if (a.category == name) ids << a.id;
        if (!ids.isEmpty()) sections.append({name, ids});
    }
    return sections;
}

QLabel *secondary(const QString &text, QWidget *parent = nullptr) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}
}  // namespace

// The editor is constructed in the initializer list and connects to catChanged there, before the
// tab does, so on a catalog change the editor refreshes first, then the list and the pane. opener
// may be null; the file button then does nothing.
ActivitiesTab::ActivitiesTab(SettingsModel &m, Brain &b, Opener *opener, QWidget *parent)
    : QWidget(parent),
      m_(m),
      b_(b),
      opener_(opener),
      list_(new QTreeWidget),
      add_(new SymbolButton(QStringLiteral("plus"), QStringLiteral("Add an activity"))),
      remove_(new SymbolButton(QStringLiteral("minus"), QStringLiteral("Delete the selected activity"))),
      count_(secondary(QString())),
      pane_(new QStackedWidget),
      editor_(new ActivityEditor(m)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QWidget;
    column->setFixedWidth(300);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setTextElideMode(Qt::ElideRight);
    col->addWidget(list_, 1);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(8);
    bar->addWidget(add_);
    bar->addWidget(remove_);
    bar->addStretch(1);
    QFont small = count_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    count_->setFont(small);
    bar->addWidget(count_);
    col->addLayout(bar);
    row->addWidget(column);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);

    pane_->addWidget(editor_);
    pane_->addWidget(makePlaceholder());
    row->addWidget(pane_, 1);

    connect(add_, &QToolButton::clicked, this, [this] { m_.add(); });
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (m_.sel()) m_.remove(*m_.sel());
    });
    list_->installEventFilter(this);
    connect(list_, &QTreeWidget::itemChanged, this, &ActivitiesTab::rowChanged);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> chosen = list_->selectedItems();
        // An empty selection is not passed on, so a deselection in the list leaves the model's sel
        // as it is.
        if (chosen.isEmpty()) return;
        const QVariant id = chosen.first()->data(0, idRole);
        if (id.isValid()) m_.setSel(id.toString());
    });
    connect(&m, &SettingsModel::catChanged, this, [this] {
        refreshList();
        refreshPane();
    });
    connect(&m, &SettingsModel::selChanged, this, [this] {
        refreshSelection();
        refreshPane();
    });
    refreshList();
    refreshPane();
}

QWidget *ActivitiesTab::makePlaceholder() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setSpacing(12);
    v->addStretch(1);
    auto *pick = secondary(QStringLiteral("Pick an activity to edit it."));
    pick->setAlignment(Qt::AlignCenter);
    v->addWidget(pick);
    explain_ = secondary(
        QStringLiteral("Checked items can come up on the wheel. Uncheck anything that doesn't fit your life; it stays "
                       "here if you want it back."));
    explain_->setWordWrap(true);
    explain_->setAlignment(Qt::AlignCenter);
    // 360 px wide and centred between stretches, so its height is asked at
    // that width (an aligned item is asked at the column's whole width).
    explain_->setFixedWidth(360);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(explain_);
    centred->addStretch(1);
    v->addLayout(centred);
    v->addSpacing(20);

    restore_ = new QPushButton(QStringLiteral("Restore the starter list…"));
    v->addWidget(restore_, 0, Qt::AlignHCenter);
    confirm_ = new QWidget;
    auto *cv = new QVBoxLayout(confirm_);
    cv->setContentsMargins(0, 0, 0, 0);
    auto *question = new QLabel(QStringLiteral("Replace your whole list with the starter set?"));
    question->setAlignment(Qt::AlignCenter);
    cv->addWidget(question);
    auto *buttons = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    replace_ = new QPushButton(QStringLiteral("Replace it"));
    QPalette danger = replace_->palette();
    danger.setColor(QPalette::ButtonText, QColor(0xff, 0x45, 0x3a));
    replace_->setPalette(danger);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(replace_);
    buttons->addStretch(1);
    cv->addLayout(buttons);
    v->addWidget(confirm_, 0, Qt::AlignHCenter);
    setConfirming(false);

    openFile_ = new FocusButton(QStringLiteral("Open the activities file (advanced)…"));
    openFile_->setFlat(true);
    openFile_->setCursor(Qt::PointingHandCursor);
    QFont link = openFile_->font();
    link.setPointSizeF(link.pointSizeF() * 0.85);
    link.setUnderline(true);
    openFile_->setFont(link);
    v->addWidget(openFile_, 0, Qt::AlignHCenter);
    v->addStretch(1);

    connect(restore_, &QPushButton::clicked, this, [this] { setConfirming(true); });
    connect(cancel_, &QPushButton::clicked, this, [this] { setConfirming(false); });
    connect(replace_, &QPushButton::clicked, this, [this] {
        // Works on a copy of the whole catalog so that what it holds besides the activities is
        // kept.
        Catalog c = m_.cat();
        c.activities = Engine::freshCatalog(b_.now()).activities;
        m_.setCat(c);
        m_.save();
        setConfirming(false);
    });
    connect(openFile_, &QPushButton::clicked, this, [this] {
        if (opener_) opener_->open(QUrl::fromLocalFile(b_.catalogURL()));
    });
    return page;
}

void ActivitiesTab::setConfirming(bool on) {
    restore_->setVisible(!on);
    confirm_->setVisible(on);
}

// Lays the rows out anew if the sections differ from shown_, then writes titles and check states
// into them. A checkbox click leaves the sections alone, so the clicked item survives the refresh
// it causes.
void ActivitiesTab::refreshList() {
    const Catalog &cat = m_.cat();
    const Sections wanted = sectionsOf(cat, m_.categoryNames());
    // Setting a check state emits itemChanged, which would run rowChanged for changes that came
    // from the model.
    QSignalBlocker block(list_);
    if (wanted != shown_) {
        // clear() deletes the items, so the pointers in rows_ and headers_ have to go with them.
        list_->clear();
        rows_.clear();
        headers_.clear();
        QFont f = list_->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        for (const auto &[name, ids] : wanted) {
            auto *header = new QTreeWidgetItem(list_, {pretty(name)});
            header->setFlags(Qt::ItemIsEnabled);
            header->setFont(0, f);
            header->setSizeHint(0, QSize(0, 30));
            header->setTextAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
            headers_ << header;
            for (const QString &id : ids) {
                auto *item = new QTreeWidgetItem(list_);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setData(0, idRole, id);
                item->setSizeHint(0, QSize(0, 24));
                rows_ << item;
            }
        }
        shown_ = wanted;
    }
    // Fill the rows in list order: the sections' activities in catalog order.
    qsizetype r = 0;
    int on = 0;
    // r walks rows_ in step with the filter that sectionsOf used. For activities A in home, B in
    // work and C in home, with home first, the rows are A, C, B, so C gets rows_[1] although it is
    // third in the catalog. A different order in one of the two places would put titles on the
    // wrong ids.
    for (const auto &[name, ids] : shown_) {
        for (const Activity &a : cat.activities) {
            if (a.category != name) continue;
            QTreeWidgetItem *item = rows_[r++];
            if (item->text(0) != a.title()) item->setText(0, a.title());
            const Qt::CheckState state = isOn(a) ? Qt::Checked : Qt::Unchecked;
            if (item->checkState(0) != state) item->setCheckState(0, state);
        }
    }
    paint();
    for (const Activity &a : cat.activities)
        if (isOn(a)) ++on;
    count_->setText(QStringLiteral("%1 of %2 on").arg(on).arg(cat.activities.size()));
    // Rebuilding the rows drops the list's selection, so it is put back from the model last.
    refreshSelection();
}

// Off rows and section titles in the secondary colour of the current palette.
void ActivitiesTab::paint() {
    const QPalette &p = palette();
    for (QTreeWidgetItem *h : std::as_const(headers_)) h->setForeground(0, p.color(QPalette::PlaceholderText));
    for (QTreeWidgetItem *item : std::as_const(rows_)) {
        const bool on = item->checkState(0) == Qt::Checked;
        item->setForeground(0, p.color(on ? QPalette::Text : QPalette::PlaceholderText));
    }
}

// The items hold fixed colours taken from the palette, so a change of palette has to paint them
// again. Setting a foreground also counts as an item change, hence the blocked signals.
void ActivitiesTab::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {
        QSignalBlocker block(list_);
        paint();
    }
}

// Mouse focus is left out because the click itself may pick a row. The event is passed on either
// way, so the list still handles its focus.
bool ActivitiesTab::eventFilter(QObject *watched, QEvent *e) {
    if (watched == list_ && e->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::MouseFocusReason)
        showListFocus();
    return QWidget::eventFilter(watched, e);
}

// With the focus in the list and no row chosen, the first activity is its
// current row, not chosen: the style draws the focus frame on it, and the
// arrow keys and Space start there. (With no current row the list shows no
// focus at all.)
void ActivitiesTab::showListFocus() {
    if (!list_->hasFocus() || list_->currentItem() || rows_.isEmpty()) return;
    QSignalBlocker block(list_);
    // NoUpdate moves the current row without selecting it, so tabbing into the list doesn't open
    // an activity.
    list_->setCurrentItem(rows_.first(), 0, QItemSelectionModel::NoUpdate);
}

// Carries the model's sel into the list. With signals blocked, itemSelectionChanged doesn't send
// the id back through setSel. If sel is unset or its id has no row, the list ends with nothing
// selected.
void ActivitiesTab::refreshSelection() {
    QSignalBlocker block(list_);
    const std::optional<QString> &sel = m_.sel();
    QTreeWidgetItem *target = nullptr;
    if (sel)
        for (QTreeWidgetItem *item : std::as_const(rows_))
            if (item->data(0, idRole).toString() == *sel) {
                target = item;
                break;
            }
    if (target) {
        if (!target->isSelected() || list_->currentItem() != target) {
            list_->setCurrentItem(target);
            list_->scrollToItem(target);
        }
    } else {
        list_->clearSelection();
        // The current row has to be cleared first, because showListFocus gives up when there is
        // one. Its nested blocker restores the blocked state it found, so signals stay off until
        // this method returns.
        list_->setCurrentItem(nullptr);
        showListFocus();
    }
    list_->viewport()->update();
    remove_->setEnabled(sel.has_value());
}

// Shows the editor when sel names an activity the model can still find. Otherwise the editor is
// told to forget its id, so that its controls write nothing, and the placeholder comes up.
void ActivitiesTab::refreshPane() {
    const std::optional<QString> &sel = m_.sel();
    if (sel && m_.binding(*sel)) {
        editor_->edit(*sel);
        pane_->setCurrentIndex(0);
    } else {
        editor_->edit(std::nullopt);
        pane_->setCurrentIndex(1);
    }
}

// Runs for any unblocked change of an item's data, not just its checkbox, so the check state is
// compared with the record before anything is written.
void ActivitiesTab::rowChanged(QTreeWidgetItem *item) {
    const QVariant id = item->data(0, idRole);
    if (!id.isValid()) return;
    const auto access = m_.binding(id.toString());
    if (!access) return;
    Activity a = access->get();
    const bool on = item->checkState(0) == Qt::Checked;
    if (on == isOn(a)) return;
    // Switching on clears the field rather than storing false, so the record looks the same as one
    // that was never switched off.
    if (on)
        a.off.reset();
    else
        a.off = true;
    access->set(a);
}
