#pragma once
// The focus to-do card: an entry field to add a to-do, the list in the model's order with
// a check box, a star for the single top priority and a remove button per row, the count
// of open ones and "Clear done". Rows are kept by to-do id and brought up to date only
// when the to-dos change, so the entry field keeps its focus and text meanwhile; rows
// move, come and go by springs while the card is on a screen.
#include "model/day_records.h"
#include "kit/spring.h"

#include <QHash>
#include <QWidget>
#include <optional>

class AppActions;
class PaintedButtons;
class Brain;
class QLineEdit;
class QScrollArea;
class TodoList;
class TodoRow;

class TodoCard : public QWidget {
    Q_OBJECT

public:
    TodoCard(const Brain &b, AppActions &app, QWidget *parent = nullptr);

    // The springs rows move by: adding, ticking and clearing; starring and removing.
    static constexpr WFSpring::Tuning moveSpring{0.2, 0.85}, quickSpring{0.18, 0.85};

    // What a draft adds: the trimmed title, pinned when no to-do is open; absent when blank.
    struct NewTodo {
        QString title;
        bool pinned = false;
    };
    static std::optional<NewTodo> newTodoFrom(const QString &draft, const QList<DailyTodo> &todos);
    // Adds the draft as a to-do and empties the field; a blank draft stays as typed.
    void submitNewTodo();
    // The next change of the to-dos moves the rows by `spring` (else by moveSpring).
    void animateNext(WFSpring::Tuning spring) { nextSpring_ = spring; }

    QLineEdit *field() const { return field_; }
    QWidget *header() const { return header_; }
    // The rows shown, top to bottom (not those fading out).
    QList<TodoRow *> rows() const;
    TodoList *list() const { return list_; }
    int rowsMade() const { return rowsMade_; }  // row widgets created so far
    int rebuilds() const { return rebuilds_; }  // times the list was brought up to date
    // The header's count ("" when none is open) and whether "Clear done" shows.
    QString openCount() const;
    bool showsClearDone() const;
    bool showsEmptyState() const;
    const PaintedButtons &headerButtons() const;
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
    TodoList *list_;
    QHash<QString, TodoRow *> byId_;
    std::optional<WFSpring::Tuning> nextSpring_;
    int rowsMade_ = 0;
    int rebuilds_ = 0;
};
