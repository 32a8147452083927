#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SettingsModel;
class SymbolButton;

// The Morning tab: the morning checklist, one editable row per item with
// up, down and remove, and an add field. While the catalog has no checklist
// the built-in one is shown, and the first change stores the whole list.
// Rows are kept by position and updated in place.
class MorningTab final : public QWidget {
    Q_OBJECT
public:
    explicit MorningTab(SettingsModel &m, QWidget *parent = nullptr);

    // The list shown: the catalog's checklist, else the built-in one.
    QStringList list() const;
    // Appends the add field's text without leading and trailing spaces and tabs,
    // and clears the field; does nothing while that text is empty.
    void add();

    struct Row {
        QWidget *widget = nullptr;
        QLineEdit *text = nullptr;
        SymbolButton *up = nullptr;
        SymbolButton *down = nullptr;
        SymbolButton *trash = nullptr;
    };
    const QList<Row> &rows() const { return rows_; }
    QLineEdit *draftField() const { return draft_; }
    QPushButton *addButton() const { return add_; }

private:
    void refresh();
    Row makeRow(int i);
    void store(const QStringList &list);

    SettingsModel &m_;
    QVBoxLayout *rowsLayout_;
    QList<Row> rows_;
    QLineEdit *draft_;
    QPushButton *add_;
};
