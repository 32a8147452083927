/*
 * Stacks a ritual card over a to-do card and hides the ritual card while the checklist is empty,
 * checking at construction and again on two of the model's signals.
 */
#include "workspace/dashboard/today_plan_column.h"

#include "model/brain.h"
#include "workspace/dashboard/ritual_card.h"
#include "workspace/dashboard/todo_card.h"

#include <QVBoxLayout>

TodayPlanColumnView::TodayPlanColumnView(const Brain &b, AppActions &app, QWidget *parent)
    : QWidget(parent), b_(b), ritual_(new RitualCard(b, app, this)), todos_(new TodoCard(b, app, this)) {
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addWidget(ritual_);
    // The stretch gives the spare height to the to-dos, including the ritual card's room while
    // that is hidden.
    v->addWidget(todos_, 1);
    // The card shows the checklist and today's ticks only.
    QObject::connect(&b_, &Brain::checksChanged, this, [this] { follow(); });
    QObject::connect(&b_, &Brain::catalogChanged, this, [this] { follow(); });
    follow();
}

void TodayPlanColumnView::follow() {
    ritual_->setVisible(!b_.checklist().isEmpty());
    ritual_->updateGeometry();
    ritual_->update();
}
