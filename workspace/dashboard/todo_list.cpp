/*
 * Keeps row widgets stacked and carries them from one arrangement to the next. setRows() records a
 * start and end for position and opacity in slots_ and starts the animation; its ticks run
 * place(), which blends those ends, and its finish runs settle(), which deletes the leaving rows
 * and puts the others at rest. Rows passed as leaving belong to this list from then on. Slots hold
 * plain row pointers, so they are cleared together with the rows they name.
 */
#include "workspace/dashboard/todo_list.h"

#include "workspace/dashboard/todo_row.h"

#include <cmath>

namespace {
constexpr qreal kGap = 5;
}

TodoList::TodoList(QWidget *parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this] { place(); });
    QObject::connect(&anim_, &QAbstractAnimation::finished, this, [this] { settle(); });
}

QList<QRectF> TodoList::placesOf(const QList<TodoRow *> &rows, qreal width) {
    QList<QRectF> out;
    qreal y = 0;
    for (TodoRow *row : rows) {
        const qreal h = row->heightForWidth(int(width));
        out << QRectF(0, y, width, h);
        y += h + kGap;
    }
    return out;
}

int TodoList::heightForWidth(int w) const {
    const QList<QRectF> places = placesOf(rows_, w);
    qreal bottom = places.isEmpty() ? 0 : places.last().bottom();
    // While rows move, the list reaches as far down as any of them is.
    for (const Slot &s : slots_) bottom = std::max(bottom, std::max(s.fromY, s.toY) + s.row->height());
    return int(std::ceil(bottom));
}

void TodoList::setRows(const QList<TodoRow *> &rows, const QList<TodoRow *> &leaving, WFSpring::Tuning spring) {
    const bool animate = WFSpring::onScreen(this);
    // Rows still leaving from an earlier change go now.
    anim_.stop();
    // Stopping an animation before its end does not emit finished(), so settle() has not run for
    // these rows.
    for (TodoRow *gone : std::as_const(leaving_)) delete gone;
    leaving_.clear();
    slots_.clear();
    const QList<QRectF> places = placesOf(rows, width());
    if (animate) {
        for (int i = 0; i < rows.size(); ++i) {
            TodoRow *row = rows[i];
            const bool isNew = !rows_.contains(row);
            const qreal y = places[i].top();
            // A kept row starts from where it is now, even mid-move; a new one fades in at its
            // final place.
            slots_ << Slot{row, isNew ? y : qreal(row->y()), y, isNew ? 0.0 : 1.0, 1.0};
        }
        for (TodoRow *row : leaving) {
            row->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->setFocusPolicy(Qt::NoFocus);
            slots_ << Slot{row, qreal(row->y()), qreal(row->y()), 1.0, 0.0};
            leaving_ << row;
        }
    } else {
        for (TodoRow *gone : leaving) delete gone;
    }
    // Replaced only now, because the loop above tells new rows from kept ones by the old list.
    rows_ = rows;
    for (TodoRow *row : rows_) row->show();
    spring_ = spring;
    updateGeometry();
    if (slots_.isEmpty()) {
        settle();
        return;
    }
    place();
    WFSpring::prepare(anim_, spring_);
    anim_.start();
}

void TodoList::place() {
    const qreal t = moving() ? spring_.at(anim_.currentValue().toDouble()) : 1;
    for (const Slot &s : slots_) {
        const int h = s.row->heightForWidth(width());
        // Moving from 39 to 0 at t = 0.5 gives 19.5, rounded to 20. Position may overshoot with
        // the spring; opacity is clamped.
        s.row->setGeometry(0, qRound(s.fromY + (s.toY - s.fromY) * t), width(), h);
        s.row->setOpacity(std::clamp<qreal>(s.fromOpacity + (s.toOpacity - s.fromOpacity) * t, 0, 1));
    }
}

void TodoList::settle() {
    for (TodoRow *gone : std::as_const(leaving_)) delete gone;
    leaving_.clear();
    slots_.clear();
    const QList<QRectF> places = placesOf(rows_, width());
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i]->setGeometry(places[i].toRect());
        rows_[i]->setOpacity(1);
    }
    updateGeometry();
}

void TodoList::resizeEvent(QResizeEvent *) {
    if (moving())
        place();
    else
        settle();
}
