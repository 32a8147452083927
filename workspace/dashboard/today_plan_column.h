#pragma once
// The workspace's middle column: the morning ritual card (only while the checklist has
// items) over the focus to-do card. The ritual card's fold and the to-do draft live as
// long as the column does.
#include <QWidget>

class AppActions;
class Brain;
class RitualCard;
class TodoCard;

class TodayPlanColumnView : public QWidget {
    Q_OBJECT

public:
    TodayPlanColumnView(const Brain &b, AppActions &app, QWidget *parent = nullptr);
    RitualCard *ritual() const { return ritual_; }
    TodoCard *todos() const { return todos_; }
    static constexpr int columnWidth = 340;

private:
    void follow();
    const Brain &b_;
    RitualCard *ritual_;
    TodoCard *todos_;
};
