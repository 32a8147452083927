#pragma once
// Ticking a morning checklist row, shared by the morning screen and the ritual card. The
// decision rests on how the row was drawn, not on a fresh lookup, so a double click on a
// stale row cannot tick and untick behind the user's back.

#include <QSet>

class DayEditor;

namespace WFChecklist {
// `checks` with `index` removed when the row was drawn ticked, else added.
QSet<int> toggled(QSet<int> checks, int index, bool drawnTicked);
// Assigns the toggled set through the editor (which stores the day's ticks unless previewing).
void toggle(DayEditor &editor, const QSet<int> &checks, int index, bool drawnTicked);
}  // namespace WFChecklist
