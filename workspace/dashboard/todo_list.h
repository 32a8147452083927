#pragma once
// The rows of the to-do card, one under another, 5 apart. When the to-dos change the rows
// that stay move to their new places, new rows fade in where they belong and removed rows
// fade out where they were, all together by one spring; the rows rest at their places
// once it ends (at once when the list is not on a screen). No timer runs while they rest.
#include "kit/spring.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class TodoRow;

class TodoList : public QWidget {
    Q_OBJECT

public:
    explicit TodoList(QWidget *parent = nullptr);

    // The rows in their new order, and those that leave (deleted once they faded out).
    void setRows(const QList<TodoRow *> &rows, const QList<TodoRow *> &leaving, WFSpring::Tuning spring);
    const QList<TodoRow *> &rows() const { return rows_; }
    bool moving() const { return anim_.state() == QAbstractAnimation::Running; }
    // Where each row rests, for the list's width.
    static QList<QRectF> placesOf(const QList<TodoRow *> &rows, qreal width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    struct Slot {
        TodoRow *row;
        qreal fromY, toY;
        qreal fromOpacity, toOpacity;
    };
    void place();  // every row where the spring has it now
    void settle();
    QList<TodoRow *> rows_;
    QList<Slot> slots_;  // rows and leaving rows while they move
    QList<TodoRow *> leaving_;
    WFSpring::Tuning spring_;
    QVariantAnimation anim_;
};
