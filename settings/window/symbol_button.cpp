/*
 * Paints the whole button itself, without the style's tool button drawing: a hover patch first,
 * then the symbol, then the focus frame on top.
 */
#include "settings/window/symbol_button.h"

#include "kit/symbols.h"
#include "settings/window/focus_frame.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString &symbol, const QString &help, QWidget *parent)
    : QToolButton(parent), symbol_(symbol) {
    setToolTip(help);
    // The button has no text, so a screen reader needs the help line as its name.
    setAccessibleName(help);
    setAutoRaise(true);
    setFixedSize(26, 24);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Midlight));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    QColor ink = palette().color(QPalette::ButtonText);
    // Disabled is tested first, so it wins over a press.
    if (!isEnabled())
        ink.setAlphaF(0.3f);
    else if (isDown())
        ink.setAlphaF(0.6f);
    WFSymbol::draw(p, symbol_, QRectF(rect()).center(), 15, ink);
    paintFocusFrame(this, p, rect().adjusted(1, 1, -1, -1));
}
