#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class SettingsModel;
class SymbolButton;

// The Balance tab: each category's daily aim and limit, kept in step (the aim
// never above the limit), the removal of a category no activity uses, and new
// categories. Rows are kept by category key and updated in place.
class BalanceTab final : public QWidget {
    Q_OBJECT
public:
    explicit BalanceTab(SettingsModel &m, QWidget *parent = nullptr);

    // "side project " -> "side-project": lower case, spaces and tabs trimmed, inner spaces to hyphens.
    static QString keyFor(const QString &typed);
    // "1 activity on", "4 activities on".
    static QString countLine(int on);

    struct Row {
        QWidget *widget = nullptr;
        QLabel *title = nullptr;
        QLabel *count = nullptr;
        QSpinBox *aim = nullptr;
        QSpinBox *limit = nullptr;
        SymbolButton *trash = nullptr;
    };
    // The shown rows, in order, by key.
    QStringList keys() const { return keys_; }
    const Row &row(const QString &key) const { return rows_.find(key).value(); }
    QLineEdit *newNameField() const { return newName_; }
    QPushButton *addButton() const { return add_; }

private:
    void refresh();
    Row makeRow(const QString &key);
    void setRule(const QString &key, qint64 target, qint64 cap);
    void addCategory();

    SettingsModel &m_;
    QVBoxLayout *rowsLayout_;
    QStringList keys_;
    QHash<QString, Row> rows_;
    QLineEdit *newName_;
    QPushButton *add_;
};
