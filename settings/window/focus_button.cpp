/*
 * Paints the normal push button first, then the shared focus frame on top, three pixels inside its
 * edges.
 */
#include "settings/window/focus_button.h"

#include "settings/window/focus_frame.h"

#include <QPainter>

FocusButton::FocusButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void FocusButton::paintEvent(QPaintEvent *e) {
    QPushButton::paintEvent(e);
    QPainter p(this);
    paintFocusFrame(this, p, rect().adjusted(3, 3, -3, -3));
}
