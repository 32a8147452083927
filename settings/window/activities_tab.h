#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

class ActivityEditor;
class Brain;
class Opener;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SettingsModel;

// The Activities tab: every activity of the catalog copy by category, each
// with its on/off checkbox; add and delete; the editor of the selected one, or
// a placeholder with the starter-list restore and the file opener.
//
// Rows are kept by activity id and updated in place: a change of a name
// retitles its row; only a change of which activities sit in which section
// lays the list out again. The selection follows the model's `sel`.
class ActivitiesTab final : public QWidget {
    Q_OBJECT
public:
    ActivitiesTab(SettingsModel &m, Brain &b, Opener *opener, QWidget *parent = nullptr);

    QTreeWidget *list() const { return list_; }
    QToolButton *addButton() const { return add_; }
    QToolButton *removeButton() const { return remove_; }
    QLabel *countLabel() const { return count_; }
    ActivityEditor *editor() const { return editor_; }
    QPushButton *restoreButton() const { return restore_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *openFileButton() const { return openFile_; }
    // The placeholder's explanation of the checkboxes.
    QLabel *explanation() const { return explain_; }
    // The section titles and the ids of their rows, as shown.
    using Sections = QList<QPair<QString, QStringList>>;
    Sections sections() const { return shown_; }

private:
    QWidget *makePlaceholder();
    void refreshList();
    void refreshSelection();
    void refreshPane();
    void setConfirming(bool on);
    void rowChanged(QTreeWidgetItem *item);
    void paint();
    void showListFocus();

protected:
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    SettingsModel &m_;
    Brain &b_;
    Opener *opener_;
    QTreeWidget *list_;
    QToolButton *add_;
    QToolButton *remove_;
    QLabel *count_;
    QStackedWidget *pane_;
    ActivityEditor *editor_;
    QPushButton *restore_ = nullptr;
    QWidget *confirm_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *replace_ = nullptr;
    QPushButton *openFile_ = nullptr;
    QLabel *explain_ = nullptr;
    Sections shown_;
    QList<QTreeWidgetItem *> rows_;     // in list order, one per activity shown
    QList<QTreeWidgetItem *> headers_;  // the section titles
};
