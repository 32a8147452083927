/*
 * Edits one activity through a form whose controls write each change straight to the settings
 * model; there is no separate save step. edit() picks the activity by id, write() applies one
 * change to a freshly read copy of the record, and refresh() copies the record back into the
 * controls when the catalog changes. A user's own edit therefore also ends in refresh(), which is
 * why it leaves text that already matches alone. Controls that signal on programmatic changes too
 * must have their signals blocked while they are filled.
 */
#include "settings/window/activity_editor.h"

#include "engine/records.h"
#include "kit/hour_label.h"
#include "kit/pretty.h"
#include "kit/theme.h"
#include "settings/settings_model.h"
#include "settings/window/form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The combo box selects `hour` when it is one of its choices; otherwise it
// selects nothing and names the stored hour in its placeholder.
void showHour(QComboBox *box, double hour) {
    // The exact comparison works because the choices are whole or half hours, which a double holds
    // exactly. 9.5 is found at index 19 of from_ and 18 of to_, as to_ starts at 0.5; 9.25 is not
    // found, and the record keeps it until the user picks another hour.
    QSignalBlocker block(box);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toDouble() == hour) {
            box->setCurrentIndex(i);
            return;
        }
    box->setPlaceholderText(hourLabel(hour));
    box->setCurrentIndex(-1);
}

void showChecked(QAbstractButton *b, bool on) {
    QSignalBlocker block(b);
    b->setChecked(on);
}

// Typing keeps the field equal to the record, so a field is only set when the
// record changed some other way; the cursor stays where it was.
void showText(QLineEdit *field, const QString &text) {
    if (field->text() == text) return;
    // setText moves the cursor to the end, so the position is saved. A position of 10 in a text
    // now 4 characters long is cut to 4.
    const int cursor = field->cursorPosition();
    QSignalBlocker block(field);
    field->setText(text);
    if (field->hasFocus()) field->setCursorPosition(std::min(cursor, int(text.size())));
}

QGroupBox *section(const QString &title, QVBoxLayout *into) {
    auto *box = new QGroupBox(title);
    into->addWidget(box);
    return box;
}

}  // namespace

// Gives the 49 values from 0 to 24 in steps of 0.5. The list is built on the first call and kept,
// so the reference stays valid.
const QList<double> &ActivityEditor::halfHours() {
    static const QList<double> hours = [] {
        QList<double> h;
        for (int i = 0; i <= 48; ++i) h << i * 0.5;
        return h;
    }();
    return hours;
}

// Day numbers run from 1 for Sunday to 7 for Saturday, so day d has index d - 1.
const QStringList &ActivityEditor::dayNames() {
    static const QStringList names{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"),
                                   QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("S")};
    return names;
}

QString ActivityEditor::weightWord(double weight) {
    if (weight < 2) return QStringLiteral("Rarely");
    if (weight < 4) return QStringLiteral("Sometimes");
    if (weight < 6) return QStringLiteral("Often");
    return QStringLiteral("A lot");
}

// An empty result tells refresh() to hide the label, and an empty group list counts as no rule. A
// soft of "x" with groups a and b gives "(preferred x; groups a, b)" inside the sentence.
QString ActivityEditor::advancedNote(const Activity &a) {
    QStringList parts;
    if (a.anchor) parts << QStringLiteral("fixed time ") + *a.anchor;
    if (a.soft) parts << QStringLiteral("preferred ") + *a.soft;
    if (a.next) parts << QStringLiteral("followed by ") + *a.next;
    if (a.groups && !a.groups->isEmpty()) parts << QStringLiteral("groups ") + a.groups->join(QStringLiteral(", "));
    if (parts.isEmpty()) return {};
    return QStringLiteral("Also has advanced rules (") + parts.join(QStringLiteral("; ")) +
           QStringLiteral("). Edit those in the activities file.");
}

// No value stands for every day. Toggling day 3 then gives {1, 2, 4, 5, 6, 7}, and toggling 3
// again completes the week and returns no value. Toggling the last day left, as in {2} with 2,
// also returns no value, so all seven days come back on.
std::optional<QList<qint64>> ActivityEditor::toggledDays(const std::optional<QList<qint64>> &days, int day) {
    QList<qint64> set = days.value_or(QList<qint64>{1, 2, 3, 4, 5, 6, 7});
    const bool chosen = !days || days->contains(day);
    if (chosen)
        set.removeAll(day);
    else
        set << day;
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    // Counts real weekdays, so a stray number doesn't complete the week: {1, 2, 3, 4, 5, 6, 9} has
    // seven entries but six in the week, and is returned as it is.
    QList<qint64> inWeek;
    for (qint64 d : set)
        if (d >= 1 && d <= 7) inWeek << d;
    if (set.isEmpty() || inWeek.size() == 7) return std::nullopt;
    return set;
}

ActivityEditor::ActivityEditor(SettingsModel &m, QWidget *parent)
    : QWidget(parent),
      m_(m),
      emoji_(new QLineEdit),
      name_(new QLineEdit),
      category_(new QComboBox),
      how_(new QPlainTextEdit),
      from_(new QComboBox),
      to_(new QComboBox),
      daylight_(new QCheckBox(QStringLiteral("Only while it's light out"))),
      weight_(new QSlider(Qt::Horizontal)),
      weightWord_(FormParts::plain()),
      perDay_(new QSpinBox),
      weekly_(new QCheckBox(QStringLiteral("Limit it per week"))),
      weeklyMax_(new QSpinBox),
      on_(new QCheckBox(QStringLiteral("Switched on"))),
      note_(FormParts::plain()) {
    QVBoxLayout *form = FormParts::form(this);
    form->setSpacing(12);

    // What it is.
    auto *what = new QFormLayout(section(QString(), form));
    auto *nameRow = new QHBoxLayout;
    emoji_->setFixedWidth(44);
    emoji_->setAlignment(Qt::AlignCenter);
    emoji_->setAccessibleName(QStringLiteral("Emoji"));
    // The emoji field has no label of its own; "Name" labels the name field beside it.
    nameLabel_ = FormParts::plain(QStringLiteral("Name"));
    nameLabel_->setBuddy(name_);
    nameRow->addWidget(emoji_);
    nameRow->addWidget(nameLabel_);
    nameRow->addWidget(name_, 1);
    what->addRow(nameRow);
    what->addRow(QStringLiteral("Category"), category_);
    how_->setTabChangesFocus(true);
    howLabel_ = FormParts::plain(QStringLiteral("What to do"));
    howLabel_->setBuddy(how_);
    what->addRow(howLabel_, how_);

    // When.
    auto *when = new QFormLayout(section(QStringLiteral("When"), form));
    const QList<double> &hours = halfHours();
    // from_ gets 0 to 23.5 and to_ gets 0.5 to 24, 48 choices each, with the hour itself as item
    // data.
    for (qsizetype i = 0; i + 1 < hours.size(); ++i) from_->addItem(hourLabel(hours[i]), hours[i]);
    for (qsizetype i = 1; i < hours.size(); ++i) to_->addItem(hourLabel(hours[i]), hours[i]);
    from_->setMaxVisibleItems(16);
    to_->setMaxVisibleItems(16);
    when->addRow(QStringLiteral("Earliest start"), from_);
    when->addRow(QStringLiteral("Latest start"), to_);
    auto *dayRow = new QHBoxLayout;
    dayRow->setSpacing(4);
    dayRow->addStretch(1);
    const QString accentName = accent().name();
    for (int d = 1; d <= 7; ++d) {
        auto *b = new QToolButton;
        b->setText(dayNames()[d - 1]);
        b->setCheckable(true);
        b->setFixedSize(28, 24);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 5px;"
                                        " background: rgba(128, 128, 128, 0.25); }"
                                        "QToolButton:checked { background: %1; color: black; border-color: %1; }"
                                        "QToolButton:focus { border: 2px solid palette(text); }")
                             .arg(accentName));
        dayRow->addWidget(b);
        days_ << b;
        connect(b, &QToolButton::clicked, this,
                [this, d] { write([d](Activity &a) { a.days = toggledDays(a.days, d); }); });
    }
    when->addRow(QStringLiteral("Days"), dayRow);
    when->addRow(daylight_);

    // How often.
    auto *often = new QFormLayout(section(QStringLiteral("How often"), form));
    auto *weightRow = new QHBoxLayout;
    weight_->setRange(1, 16);  // half steps from 0.5 to 8
    weight_->setPageStep(2);
    weightWord_->setFixedWidth(72);
    weightWord_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    weightRow->addWidget(weight_, 1);
    weightRow->addWidget(weightWord_);
    often->addRow(QStringLiteral("Comes up"), weightRow);
    perDay_->setPrefix(QStringLiteral("Up to "));
    perDay_->setSuffix(QStringLiteral(" a day"));
    perDay_->setKeyboardTracking(false);
    often->addRow(perDay_);
    often->addRow(weekly_);
    weeklyMax_->setPrefix(QStringLiteral("At most "));
    weeklyMax_->setSuffix(QStringLiteral(" a week"));
    weeklyMax_->setKeyboardTracking(false);
    often->addRow(weeklyMax_);

    // On or off, and the rules edited elsewhere.
    auto *last = new QVBoxLayout(section(QString(), form));
    last->addWidget(on_);
    note_->setWordWrap(true);
    note_->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = note_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    note_->setFont(caption);
    last->addWidget(note_);
    form->addStretch(1);

    // Writing: each control changes its own field only.
    connect(emoji_, &QLineEdit::textEdited, this,
            [this](const QString &t) { write([&](Activity &a) { a.emoji = t; }); });
    // textEdited skips changes made by setText. write() runs the change before it returns, so the
    // lambda may capture t by reference.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString &t) { write([&](Activity &a) { a.name = t; }); });
    connect(category_, &QComboBox::activated, this, [this](int i) {
        // The item's text is the pretty form, so the stored key is taken from its data.
        const QString key = category_->itemData(i).toString();
        write([&](Activity &a) { a.category = key; });
    });
    // textChanged also fires when the program sets the text, so edit() and refresh() block how_
    // around that.
    connect(how_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = how_->toPlainText();
        write([&](Activity &a) { a.how = t; });
    });
    // Listens to the document, because blocking how_ doesn't block its document, and the height
    // has to follow text set by refresh() too. Paragraphs are counted, not wrapped lines: 1 gives
    // a height of 2 lines and 9 gives 5.
    connect(how_->document(), &QTextDocument::contentsChanged, this, [this] {
        const int lines = std::clamp(how_->document()->blockCount(), 2, 5);
        how_->setFixedHeight(how_->fontMetrics().lineSpacing() * lines + 14);
    });
    how_->setFixedHeight(how_->fontMetrics().lineSpacing() * 2 + 14);
    connect(from_, &QComboBox::activated, this, [this](int i) {
        const double h = from_->itemData(i).toDouble();
        write([&](Activity &a) { a.from = h; });
    });
    connect(to_, &QComboBox::activated, this, [this](int i) {
        const double h = to_->itemData(i).toDouble();
        write([&](Activity &a) { a.to = h; });
    });
    connect(daylight_, &QCheckBox::clicked, this, [this](bool on) {
        write([&](Activity &a) { a.daylight = on ? std::optional<bool>(true) : std::nullopt; });
    });
    // Also fires for setValue, so refresh() must block weight_; a stored 1.3 shows as slider step
    // 3 and would otherwise be saved as 1.5.
    connect(weight_, &QSlider::valueChanged, this, [this](int v) { write([&](Activity &a) { a.weight = v * 0.5; }); });
    connect(perDay_, &QSpinBox::valueChanged, this, [this](int v) { write([&](Activity &a) { a.maxPerDay = v; }); });
    // Ticking starts the limit at 2; unticking removes it, and refresh() then hides the number
    // field.
    connect(weekly_, &QCheckBox::clicked, this, [this](bool on) {
        write([&](Activity &a) { a.weeklyMax = on ? std::optional<qint64>(2) : std::nullopt; });
    });
    connect(weeklyMax_, &QSpinBox::valueChanged, this, [this](int v) { write([&](Activity &a) { a.weeklyMax = v; }); });
    connect(on_, &QCheckBox::clicked, this,
            [this](bool on) { write([&](Activity &a) { a.off = on ? std::nullopt : std::optional<bool>(true); }); });

    connect(&m, &SettingsModel::catChanged, this, &ActivityEditor::refresh);
}

void ActivityEditor::edit(const std::optional<QString> &id) {
    // The tab calls this again with the same id after catalog changes; leaving here keeps the
    // cursor and the text being typed.
    if (id == id_) return;
    id_ = id;
    // Another activity: every field shows it, focused or not.
    for (QLineEdit *f : {emoji_, name_}) {
        QSignalBlocker block(f);
        f->clear();
    }
    {
        // id_ already names the new activity, so an unblocked clear() would fire textChanged and
        // write an empty text over its how.
        QSignalBlocker block(how_);
        how_->clear();
    }
    refresh();
}

// Reads the record afresh, so fields changed elsewhere in the meantime are kept. An unchanged
// record is not set, as that would write the catalog file for nothing. With no id, or with an
// activity that is gone, the change is dropped.
void ActivityEditor::write(const std::function<void(Activity &)> &change) {
    if (!id_) return;
    const auto access = m_.binding(*id_);
    if (!access) return;
    const Activity before = access->get();
    Activity a = before;
    change(a);
    if (a == before) return;
    access->set(a);
}

void ActivityEditor::refresh() {
    if (!id_) return;
    const auto access = m_.binding(*id_);
    if (!access) return;
    const Activity a = access->get();

    showText(emoji_, a.emoji);
    showText(name_, a.name);
    // setPlainText resets the cursor and the undo history, so it is skipped while the text already
    // matches, as it does during typing.
    if (how_->toPlainText() != a.how) {
        QSignalBlocker block(how_);
        how_->setPlainText(a.how);
    }

    // The declared categories and the activity's own, each once, in plain text order.
    QStringList options = m_.categoryNames();
    // Adding the activity's own category means indexOf below finds it even if the catalog doesn't
    // declare it.
    if (!options.contains(a.category)) options << a.category;
    std::sort(options.begin(), options.end());
    {
        QSignalBlocker block(category_);
        QStringList shown;
        for (int i = 0; i < category_->count(); ++i) shown << category_->itemData(i).toString();
        if (shown != options) {
            category_->clear();
            for (const QString &key : options) category_->addItem(pretty(key), key);
        }
        category_->setCurrentIndex(int(options.indexOf(a.category)));
    }

    showHour(from_, a.from);
    showHour(to_, a.to);
    for (int d = 1; d <= 7; ++d) showChecked(days_[d - 1], !a.days || a.days->contains(d));
    showChecked(daylight_, a.daylight.value_or(false));
    {
        QSignalBlocker block(weight_);
        // Fits the stored weight to the slider without changing the record: 0.2 becomes 0.5 and
        // step 1, 12 becomes 8 and step 16. The word below uses the stored weight, so 1.9 sits on
        // step 4 but reads Rarely.
        weight_->setValue(int(std::lround(std::clamp(a.weight, 0.5, 8.0) * 2)));
    }
    weightWord_->setText(weightWord(a.weight));
    FormParts::showInt(perDay_, a.maxPerDay, 1, 6);
    showChecked(weekly_, a.weeklyMax.has_value());
    weeklyMax_->setVisible(a.weeklyMax.has_value());
    if (a.weeklyMax) FormParts::showInt(weeklyMax_, *a.weeklyMax, 1, 14);
    showChecked(on_, !a.off.value_or(false));
    const QString note = advancedNote(a);
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}
