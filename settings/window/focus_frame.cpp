/*
 * Draws the style's focus rectangle for a widget that has the focus, taking state and background
 * colour from the widget itself.
 */
#include "settings/window/focus_frame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

void paintFocusFrame(QWidget *w, QPainter &p, const QRect &around) {
    if (!w->hasFocus()) return;
    QStyleOptionFocusRect frame;
    frame.initFrom(w);
    frame.rect = around;
    frame.backgroundColor = w->palette().color(w->backgroundRole());
    w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, w);
}
