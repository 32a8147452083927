#pragma once
// The focus to-do card: an entry field to add a to-do, the list in the model's order with
// a check box, a star for the single top priority and a remove button per row, the count
// of open ones and "Clear done". Rows are kept by to-do id and rebuilt only when the
// to-dos change, so the entry field keeps its focus and text meanwhile.
#include "model/day_records.h"
#include "kit/hit_regions.h"

#include <QHash>
#include <QWidget>
#include <optional>

class AppActions;
class Brain;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One to-do: check box, title, star (open ones only), remove.
class TodoRow : public QWidget {
public:
    TodoRow(AppActions &app, const DailyTodo &todo, QWidget *parent = nullptr);
    void setTodo(const DailyTodo &todo);
    const DailyTodo &todo() const { return todo_; }

    struct Look {
        QColor fill, border, checkBorder, title;
        bool semibold = false, struck = false, star = false, starFilled = false;
        QColor starColor;
        QString starHelp;  // "Top priority" / "Pin as #1 focus"; empty without a star
    };
    static Look lookOf(const DailyTodo &todo);
    const HitRegions &regions() const { return regions_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    bool event(QEvent *e) override;

private:
    AppActions &app_;
    DailyTodo todo_;
    HitRegions regions_;
};

class TodoCard : public QWidget {
public:
    TodoCard(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    // What a draft adds: the trimmed title, pinned when no to-do is open; absent when blank.
    struct NewTodo {
        QString title;
        bool pinned = false;
    };
    static std::optional<NewTodo> newTodoFrom(const QString &draft, const QList<DailyTodo> &todos);
    // Adds the draft as a to-do and empties the field; a blank draft stays as typed.
    void submitNewTodo();

    QLineEdit *field() const { return field_; }
    QWidget *header() const { return header_; }
    // The rows shown, top to bottom.
    QList<TodoRow *> rows() const;
    int rowsMade() const { return rowsMade_; }  // row widgets created so far
    int rebuilds() const { return rebuilds_; }  // times the list was brought up to date
    // The header's count ("" when none is open) and whether "Clear done" shows.
    QString openCount() const;
    bool showsClearDone() const;
    bool showsEmptyState() const;
    const HitRegions &headerRegions() const;
    // Brings the rows up to date with the model's to-dos.
    void rebuild();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const Brain &b_;
    AppActions &app_;
    QWidget *header_;
    QWidget *entry_;
    QLineEdit *field_;
    QWidget *empty_;
    QScrollArea *scroll_;
    QWidget *list_;
    QVBoxLayout *listLayout_;
    QHash<QString, TodoRow *> byId_;
    int rowsMade_ = 0;
    int rebuilds_ = 0;
};
