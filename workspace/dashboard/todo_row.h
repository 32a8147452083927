#pragma once
// One focus to-do of the to-do card: its check box, its title (two lines at most), a star
// for the top priority (open ones only) and a remove button. It is laid out whenever its
// to-do or its width changes; its paint draws that layout, faded by the list while the row
// comes or goes.
#include "model/day_records.h"
#include "kit/painted_buttons.h"
#include "kit/text.h"

#include <QWidget>

class AppActions;
class TodoCard;

class TodoRow : public QWidget {
    Q_OBJECT

public:
    TodoRow(AppActions &app, TodoCard &card, const DailyTodo &todo, QWidget *parent = nullptr);
    void setTodo(const DailyTodo &todo);
    const DailyTodo &todo() const { return todo_; }

    struct Look {
        QColor fill, border, checkBorder, title;
        bool semibold = false, struck = false, star = false, starFilled = false;
        QColor starColor;
        QString starHelp;  // "Top priority" / "Pin as #1 focus"; empty without a star
    };
    static Look lookOf(const DailyTodo &todo);

    // Where everything goes at `width`: a pure function of the to-do.
    struct Layout {
        qreal width = 0, height = 0;
        QRectF box;             // the check box
        QPointF title;          // the title's top-left
        qreal titleWidth = 0;
        QList<QRectF> strikes;  // a strike-through under each line's own text (done to-dos)
        QRectF star;            // empty without a star
        QRectF remove;
    };
    static Layout layoutOf(const DailyTodo &todo, qreal width);
    const Layout &layout() const { return layout_; }
    // Its buttons: check, star (open to-dos), remove.
    const PaintedButtons &buttons() const { return buttons_; }
    // The list fades a row in as it comes and out as it goes.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    enum class Act { check, star, remove };
    void relayout();
    void press(Act act);
    AppActions &app_;
    TodoCard &card_;
    DailyTodo todo_;
    Layout layout_;
    PaintedButtons buttons_;
    qreal opacity_ = 1;
};
