#pragma once

class QPainter;
class QRect;
class QWidget;

// The style's keyboard focus frame, for a control that paints itself without
// one (a borderless symbol, a flat button): drawn around `around` while `w`
// has the focus, and, as the style has it, once the keyboard moved the focus
// in its window. Call last in the control's paintEvent.
void paintFocusFrame(QWidget *w, QPainter &p, const QRect &around);
