#pragma once
// Ticking a morning checklist row, shared by the morning screen and the ritual card. The
// decision rests on how the row was drawn, not on a fresh lookup, so a double click on a
// stale row cannot tick and untick behind the user's back. A tick moves by a short spring
// on every screen that shows it, wherever it was made (ChecklistTicks).

#include "kit/spring.h"

#include <QHash>
#include <QSet>
#include <QVariantAnimation>

class DayEditor;
class QWidget;

namespace WFChecklist {
// `checks` with `index` removed when the row was drawn ticked, else added.
QSet<int> toggled(QSet<int> checks, int index, bool drawnTicked);
// Assigns the toggled set through the editor (which stores the day's ticks unless previewing).
void toggle(DayEditor &editor, const QSet<int> &checks, int index, bool drawnTicked);
// The spring a tick moves by.
inline constexpr WFSpring::Tuning tickSpring{0.18, 0.85};
}  // namespace WFChecklist

// How far each row's tick is drawn: 0 not ticked, 1 ticked, in between while it moves.
// A screen hands it the day's ticks whenever they may have changed; the rows whose tick
// changed move together by the tick's spring, repainting `view` on each frame (at once
// when `view` is not on a screen). No timer runs once they rest.
class ChecklistTicks {
public:
    explicit ChecklistTicks(QWidget *view);
    ChecklistTicks(const ChecklistTicks &) = delete;
    ChecklistTicks &operator=(const ChecklistTicks &) = delete;

    // The ticks now; the first call only takes them.
    void follow(const QSet<int> &checks);
    qreal amount(int index) const;
    bool moving() const { return anim_.state() == QAbstractAnimation::Running; }

private:
    QWidget *view_;
    bool followed_ = false;
    QSet<int> checks_;
    QHash<int, qreal> from_;  // where each moving row started
    QVariantAnimation anim_;
};
