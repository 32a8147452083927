#include "kit/checklist_toggle.h"

#include "model/day_editor.h"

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
