/*
 * Draws a flat, underlined text button and runs the given action when it is clicked.
 * QAbstractButton handles the press and the keyboard; the code here supplies the size and the
 * look, both measured from the same text and font so that they agree.
 */
#include "kit/link_button.h"

#include "kit/text.h"

#include <QPainter>
#include <QtMath>

namespace {
QFont underlined(QFont f) {
    f.setUnderline(true);
    return f;
}
}  // namespace

LinkButton::LinkButton(const QString &title, const QFont &font, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent) {
    setText(title);
    setFont(underlined(font));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // An empty function is left unconnected, since calling one would throw.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize LinkButton::sizeHint() const {
    const WFText::Block b = WFText::measure(text(), font());
    return QSize(qCeil(b.width) + 2, qCeil(b.height) + 2);
}

void LinkButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isDown() ? linkColor.darker(130) : linkColor;
    const WFText::Block b = WFText::measure(text(), font());
    WFText::draw(p, QPointF((width() - b.width) / 2, (height() - b.height) / 2), b.width + 1, text(), font(), c,
                 Qt::AlignHCenter, 1);
}
