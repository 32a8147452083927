#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QSpinBox;
class QToolButton;
class SettingsModel;
struct Activity;

// The editor of one activity: name, emoji, category, what to do, start
// window, weekdays, daylight, how often, the weekly limit and the on switch,
// each written at once through the model (which saves). The other rules are
// only named in a note.
//
// Values are shown with the controls' signals blocked, so showing never
// writes: a stored value that a control cannot show (a daily maximum of 9, a
// weight of 3.3, a start at 8:15) stays in the record until the user moves
// that control. A field with the keyboard focus keeps its text and cursor.
class ActivityEditor final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityEditor(SettingsModel &m, QWidget *parent = nullptr);

    // Edits the activity with this id (none: shows nothing).
    void edit(const std::optional<QString> &id);
    const std::optional<QString> &id() const { return id_; }

    // 0, 0.5, … 24.
    static const QList<double> &halfHours();
    // "S", "M", "T", "W", "T", "F", "S": weekdays 1 (Sunday) to 7.
    static const QStringList &dayNames();
    // "Rarely", "Sometimes", "Often" or "A lot".
    static QString weightWord(double weight);
    // The advanced-rules note, empty when the activity has none of those rules.
    static QString advancedNote(const Activity &a);
    // `days` after a click on `day`: absent when none or all seven are left.
    static std::optional<QList<qint64>> toggledDays(const std::optional<QList<qint64>> &days, int day);

    // The controls, for tests.
    QLineEdit *emojiField() const { return emoji_; }
    QLineEdit *nameField() const { return name_; }
    QLabel *nameLabel() const { return nameLabel_; }
    QLabel *howLabel() const { return howLabel_; }
    QComboBox *categoryBox() const { return category_; }
    QPlainTextEdit *howField() const { return how_; }
    QComboBox *fromBox() const { return from_; }
    QComboBox *toBox() const { return to_; }
    QToolButton *dayButton(int day) const { return days_[day - 1]; }
    QCheckBox *daylightBox() const { return daylight_; }
    QSlider *weightSlider() const { return weight_; }
    QLabel *weightLabel() const { return weightWord_; }
    QSpinBox *perDaySpin() const { return perDay_; }
    QCheckBox *weeklyBox() const { return weekly_; }
    QSpinBox *weeklySpin() const { return weeklyMax_; }
    QCheckBox *onBox() const { return on_; }
    QLabel *noteLabel() const { return note_; }

private:
    void refresh();
    // Reads the edited activity, lets `change` alter it and writes it back when it changed.
    void write(const std::function<void(Activity &)> &change);

    SettingsModel &m_;
    std::optional<QString> id_;
    QLineEdit *emoji_;
    QLineEdit *name_;
    QLabel *nameLabel_ = nullptr;
    QComboBox *category_;
    QPlainTextEdit *how_;
    QLabel *howLabel_ = nullptr;
    QComboBox *from_;
    QComboBox *to_;
    QList<QToolButton *> days_;
    QCheckBox *daylight_;
    QSlider *weight_;
    QLabel *weightWord_;
    QSpinBox *perDay_;
    QCheckBox *weekly_;
    QSpinBox *weeklyMax_;
    QCheckBox *on_;
    QLabel *note_;
};
