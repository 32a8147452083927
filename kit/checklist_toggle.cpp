/*
 * Works out and stores a toggled set of ticks, and animates the rows that change. Each new set
 * records where the affected rows stand at that moment, and one shared animation carries them from
 * there to their new state.
 */
#include "kit/checklist_toggle.h"

#include "model/day_editor.h"

#include <QWidget>

namespace WFChecklist {
QSet<int> toggled(QSet<int> checks, int index, bool drawnTicked) {
    if (drawnTicked)
        checks.remove(index);
    else
        checks.insert(index);
    return checks;
}

void toggle(DayEditor &editor, const QSet<int> &checks, int index, bool drawnTicked) {
    editor.setChecks(toggled(checks, index, drawnTicked));
}
}  // namespace WFChecklist

ChecklistTicks::ChecklistTicks(QWidget *view) : view_(view) {
    WFSpring::prepare(anim_, WFChecklist::tickSpring);
    // Using the view as context drops these connections when it is destroyed.
    QObject::connect(&anim_, &QVariantAnimation::valueChanged, view, [this] { view_->update(); });
    QObject::connect(&anim_, &QAbstractAnimation::finished, view, [this] {
        // Left in place, these entries would make resting rows count as moving at the next change.
        from_.clear();
        view_->update();
    });
}

void ChecklistTicks::follow(const QSet<int> &checks) {
    if (followed_ && checks == checks_) return;
    QHash<int, qreal> from;
    if (followed_ && WFSpring::onScreen(view_)) {
        // Every row whose tick changes, and every row still moving, starts from where it is drawn.
        for (int i : checks_ | checks) {
            if (checks_.contains(i) != checks.contains(i) || from_.contains(i)) from.insert(i, amount(i));
        }
        // Catches rows in neither set: one still fading out after being unticked when another row
        // changes.
        for (auto it = from_.cbegin(); it != from_.cend(); ++it)
            if (!from.contains(it.key())) from.insert(it.key(), amount(it.key()));
    }
    followed_ = true;
    // Replaced only now, because the amounts above are read against the old ticks and starts.
    checks_ = checks;
    // Starting a running animation does nothing, so it is stopped first to begin again from zero.
    anim_.stop();
    from_ = from;
    if (!from_.isEmpty()) anim_.start();
}

qreal ChecklistTicks::amount(int index) const {
    const qreal to = checks_.contains(index) ? 1 : 0;
    const auto it = from_.constFind(index);
    if (it == from_.cend() || !moving()) return to;
    return *it + (to - *it) * WFChecklist::tickSpring.at(anim_.currentValue().toDouble());
}
