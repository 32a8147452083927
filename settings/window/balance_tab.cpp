/*
 * Edits the daily aim and limit of each category in the settings model's catalog. An edit copies
 * the catalog, changes the copy and hands it back with setCat(); the model's catChanged signal
 * runs refresh(), which brings the rows in line with the model. Refresh fills the boxes with their
 * signals blocked, so showing a value does not start another edit.
 */
#include "settings/window/balance_tab.h"

#include "kit/pretty.h"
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
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {}  // namespace

// Trimming comes before the replacement, or outer spaces would turn into hyphens. Each inner space
// gives its own hyphen, so "a  b" becomes "a--b"; blank input gives an empty key.
QString BalanceTab::keyFor(const QString &typed) {
    return trimSpacesAndTabs(typed.toLower()).replace(QLatin1Char(' '), QLatin1Char('-'));
}

QString BalanceTab::countLine(int on) {
    return QStringLiteral("%1 %2 on").arg(on).arg(on == 1 ? QStringLiteral("activity") : QStringLiteral("activities"));
}

BalanceTab::BalanceTab(SettingsModel &m, QWidget *parent)
    : QWidget(parent),
      m_(m),
      rowsLayout_(nullptr),
      newName_(new QLineEdit),
      add_(new QPushButton(QStringLiteral("Add"))) {
    QVBoxLayout *form = FormParts::form(this);
    form->setSpacing(12);

    auto *intro =
        FormParts::plain(QStringLiteral("Each break comes from a category. Wrenfield tries to hit each one's daily aim "
                                        "and never goes over its limit."));
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(intro);

    auto *categories = new QGroupBox(QStringLiteral("Categories"));
    rowsLayout_ = new QVBoxLayout(categories);
    rowsLayout_->setSpacing(6);
    form->addWidget(categories);

    auto *adding = new QGroupBox(QStringLiteral("New category"));
    auto *addRow = new QHBoxLayout(adding);
    newName_->setPlaceholderText(QStringLiteral("e.g. garden, faith, side project"));
    addRow->addWidget(newName_, 1);
    addRow->addWidget(add_);
    form->addWidget(adding);
    form->addStretch(1);

    // The field starts empty and sends no textChanged for that, so the button's first state is set
    // by hand.
    add_->setEnabled(false);
    add_->setAutoDefault(false);
    connect(newName_, &QLineEdit::textChanged, this,
            [this](const QString &t) { add_->setEnabled(!trimSpacesAndTabs(t).isEmpty()); });
    connect(add_, &QPushButton::clicked, this, &BalanceTab::addCategory);
    connect(&m, &SettingsModel::catChanged, this, &BalanceTab::refresh);
    refresh();
}

BalanceTab::Row BalanceTab::makeRow(const QString &key) {
    Row r;
    r.widget = new QWidget;
    auto *h = new QHBoxLayout(r.widget);
    h->setContentsMargins(0, 2, 0, 2);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    r.title = FormParts::plain(pretty(key));
    r.count = FormParts::plain();
    r.count->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = r.count->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    r.count->setFont(caption);
    names->addWidget(r.title);
    names->addWidget(r.count);
    h->addLayout(names);
    h->addStretch(1);
    r.aim = new QSpinBox;
    r.aim->setPrefix(QStringLiteral("Aim for "));
    r.aim->setSuffix(QStringLiteral("/day"));
    r.aim->setFixedWidth(170);
    r.aim->setKeyboardTracking(false);
    r.limit = new QSpinBox;
    r.limit->setPrefix(QStringLiteral("Limit "));
    r.limit->setFixedWidth(120);
    // Without keyboard tracking a typed number is reported only when finished. Otherwise typing 10
    // would first report 1 and pull an aim of 5 down to 1.
    r.limit->setKeyboardTracking(false);
    r.trash = new SymbolButton(QStringLiteral("trash"), QStringLiteral("Remove this empty category"));
    QSizePolicy keep = r.trash->sizePolicy();
    // A hidden trash button keeps its space, so the boxes line up between rows.
    keep.setRetainSizeWhenHidden(true);
    r.trash->setSizePolicy(keep);
    h->addWidget(r.aim);
    h->addWidget(r.limit);
    h->addWidget(r.trash);

    // The aim pulls the limit up with it; the limit pulls the aim down.
    connect(r.aim, &QSpinBox::valueChanged, this, [this, key](int v) {
        // The rule is read at the moment of the change, not when the row was made. With a limit of
        // 3, raising the aim to 4 stores 4 and 4; lowering it to 2 leaves the limit at 3.
        const auto rule = m_.cat().categories.value(key);
        setRule(key, v, std::max<qint64>(v, rule.cap));
    });
    connect(r.limit, &QSpinBox::valueChanged, this, [this, key](int v) {
        // With an aim of 4, a limit of 2 stores 2 and 2, while a limit of 6 leaves the aim at 4.
        const auto rule = m_.cat().categories.value(key);
        setRule(key, std::min<qint64>(rule.target, v), v);
    });
    connect(r.trash, &QToolButton::clicked, this, [this, key] {
        Catalog c = m_.cat();
        if (c.categories.remove(key) > 0) m_.setCat(c);
    });
    return r;
}

void BalanceTab::setRule(const QString &key, qint64 target, qint64 cap) {
    Catalog c = m_.cat();
    // insert() would bring back a category that has been removed, so an unknown key is ignored. An
    // unchanged rule is not written either.
    if (!c.categories.contains(key)) return;
    CategoryRule rule;
    rule.target = target;
    rule.cap = cap;
    if (c.categories.value(key) == rule) return;
    c.categories.insert(key, rule);
    m_.setCat(c);
}

void BalanceTab::refresh() {
    const Catalog &cat = m_.cat();
    const QStringList wanted = m_.categoryNames();
    // A change of order counts as a difference too; inserting every row at its index then moves
    // the kept ones into place.
    if (wanted != keys_) {
        // Keep the rows of keys still there (a focused box stays); make the new, drop the gone.
        for (const QString &key : std::as_const(keys_))
            if (!wanted.contains(key)) delete rows_.take(key).widget;
        for (const QString &key : wanted)
            if (!rows_.contains(key)) rows_.insert(key, makeRow(key));
        for (int i = 0; i < wanted.size(); ++i) rowsLayout_->insertWidget(i, rows_[wanted[i]].widget);
        keys_ = wanted;
    }
    for (const QString &key : std::as_const(keys_)) {
        const Row &r = rows_[key];
        const CategoryRule rule = cat.categories.value(key);
        int on = 0;
        bool used = false;
        for (const Activity &a : cat.activities) {
            if (a.category != key) continue;
            used = true;
            // An activity without an off value counts as on. One that is off still marks the
            // category as used, which keeps the trash button hidden.
            if (!a.off.value_or(false)) ++on;
        }
        r.count->setText(countLine(on));
        // The ranges are the usual ones and widen for a stored value outside them: a limit of 12
        // is shown as 12, with the box then reaching to 12.
        FormParts::showInt(r.aim, rule.target, 0, 8);
        FormParts::showInt(r.limit, rule.cap, 0, 10);
        r.trash->setVisible(!used);
    }
}

void BalanceTab::addCategory() {
    const QString key = keyFor(newName_->text());
    // A key that already exists keeps its rule; a new one starts with an aim of 1 and a limit of
    // 3.
    if (!key.isEmpty() && !m_.cat().categories.contains(key)) {
        Catalog c = m_.cat();
        CategoryRule rule;
        rule.target = 1;
        rule.cap = 3;
        c.categories.insert(key, rule);
        m_.setCat(c);
    }
    // Cleared whether or not a category was added; the text change also disables the Add button.
    newName_->clear();
}
