/*
 * Edits the morning checklist, which lives in the settings model; the tab itself holds only the
 * row widgets. Each edit takes a copy of the current list, changes it and writes it back with the
 * catalog, and the model's catChanged signal runs refresh() to bring the rows in line. A row's
 * handlers know their item by position alone. Rows are therefore added and dropped only at the
 * end, while a move or removal shifts the texts between them.
 */
#include "settings/window/morning_tab.h"

#include "engine/starter.h"
#include "settings/settings_model.h"
#include "settings/window/form_parts.h"
#include "settings/window/plain_trim.h"
#include "settings/window/symbol_button.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

MorningTab::MorningTab(SettingsModel &m, QWidget *parent)
    : QWidget(parent),
      m_(m),
      rowsLayout_(nullptr),
      draft_(new QLineEdit),
      add_(new QPushButton(QStringLiteral("Add"))) {
    QVBoxLayout *form = FormParts::form(this);
    form->setSpacing(12);

    auto *intro =
        new QLabel(QStringLiteral("Each workday opens on this list, next to your morning brief. Check "
                                  "everything off to start work. Keep it short and honest."));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(intro);

    auto *box = new QGroupBox(QStringLiteral("Morning checklist"));
    auto *v = new QVBoxLayout(box);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(6);
    v->addLayout(rowsLayout_);
    auto *addRow = new QHBoxLayout;
    draft_->setPlaceholderText(QStringLiteral("Add an item, e.g. 🚰 Water bottle filled"));
    addRow->addWidget(draft_, 1);
    addRow->addWidget(add_);
    v->addLayout(addRow);
    form->addWidget(box);
    form->addStretch(1);

    // The field starts empty and has sent no textChanged yet, so the button's first state is set
    // by hand.
    add_->setEnabled(false);
    // In a QDialog, Return in a line edit can press an auto-default button; the add field has its
    // own Return connection below.
    add_->setAutoDefault(false);
    connect(draft_, &QLineEdit::textChanged, this,
            [this](const QString &t) { add_->setEnabled(!trimSpacesAndTabs(t).isEmpty()); });
    connect(draft_, &QLineEdit::returnPressed, this, &MorningTab::add);
    connect(add_, &QPushButton::clicked, this, &MorningTab::add);
    connect(&m, &SettingsModel::catChanged, this, &MorningTab::refresh);
    refresh();
}

// Only an absent checklist falls back to the built-in one. A stored empty list stays empty, so
// removing the last item doesn't bring the built-in items back.
QStringList MorningTab::list() const { return m_.cat().checklist.value_or(Engine::morningChecklist()); }

void MorningTab::store(const QStringList &list) {
    // Works on a copy of the whole catalog, so its other fields go back unchanged.
    Catalog c = m_.cat();
    c.checklist = list;
    m_.setCat(c);
}

void MorningTab::add() {
    const QString t = trimSpacesAndTabs(draft_->text());
    if (t.isEmpty()) return;
    // list() returns a copy, so the item is appended to that copy and reaches the model only
    // through store().
    store(list() << t);
    // Clearing sends textChanged, which turns the Add button off again.
    draft_->clear();
}

// The handlers capture i by value, so a row must keep its position for as long as it exists.
MorningTab::Row MorningTab::makeRow(int i) {
    Row r;
    r.widget = new QWidget;
    auto *h = new QHBoxLayout(r.widget);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    r.text = new QLineEdit;
    r.up = new SymbolButton(QStringLiteral("chevron.up"), QStringLiteral("Move up"));
    r.down = new SymbolButton(QStringLiteral("chevron.down"), QStringLiteral("Move down"));
    r.trash = new SymbolButton(QStringLiteral("trash"), QStringLiteral("Remove"));
    h->addWidget(r.text, 1);
    h->addWidget(r.up);
    h->addWidget(r.down);
    h->addWidget(r.trash);
    // textEdited comes from typing only; a setText() in refresh() therefore doesn't store the list
    // again.
    connect(r.text, &QLineEdit::textEdited, this, [this, i](const QString &t) {
        QStringList l = list();
        // The list may have become shorter than the row's position; such an edit is dropped
        // instead of reaching past the end.
        if (i >= l.size()) return;
        l[i] = t;  // as typed, untrimmed
        store(l);
    });
    connect(r.up, &QToolButton::clicked, this, [this, i] {
        QStringList l = list();
        if (i <= 0 || i >= l.size()) return;
        // With i = 2, a list of a, b, c becomes a, c, b; the row stays and only its text changes.
        l.swapItemsAt(i, i - 1);
        store(l);
    });
    connect(r.down, &QToolButton::clicked, this, [this, i] {
        QStringList l = list();
        if (i + 1 >= l.size()) return;
        l.swapItemsAt(i, i + 1);
        store(l);
    });
    connect(r.trash, &QToolButton::clicked, this, [this, i] {
        QStringList l = list();
        if (i >= l.size()) return;
        // Removing position 0 of a, b, c leaves b, c, and refresh() gives the first two rows these
        // texts.
        l.removeAt(i);
        store(l);
    });
    return r;
}

void MorningTab::refresh() {
    const QStringList l = list();
    while (rows_.size() > l.size()) delete rows_.takeLast().widget;
    while (rows_.size() < l.size()) {
        // The new row's position is the count before it is appended: with two rows present it gets
        // 2.
        rows_.append(makeRow(int(rows_.size())));
        rowsLayout_->addWidget(rows_.last().widget);
    }
    for (qsizetype i = 0; i < l.size(); ++i) {
        const Row &r = rows_[i];
        // Typing keeps the field equal to the list: only a move, a removal or
        // a change from elsewhere sets it, and the cursor stays where it was.
        if (r.text->text() != l[i]) {
            const int cursor = r.text->cursorPosition();
            QSignalBlocker block(r.text);
            r.text->setText(l[i]);
            // setText() puts the cursor at the end. The old position is restored only in the
            // focused field, cut to the new length: cursor 9 in a new text of 4 characters becomes
            // 4.
            if (r.text->hasFocus()) r.text->setCursorPosition(std::min(cursor, int(l[i].size())));
        }
        // The first row can't go up and the last can't go down; with a single item both buttons
        // are off.
        r.up->setEnabled(i > 0);
        r.down->setEnabled(i + 1 < l.size());
    }
}
