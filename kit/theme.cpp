/*
 * Converts the model's colours to QColor and derives translucent variants from them; each module
 * colour is built on its first call, and later calls return a reference to that same object.
 */
#include "kit/theme.h"

#include "model/colors.h"

namespace WFTheme {
QColor alpha(const QColor &c, qreal opacity) {
    QColor out = c;
    // Opacity is clamped to 0…1, then scales the alpha already there: 0.5 on a colour of alpha 0.4
    // gives 0.2.
    out.setAlphaF(float(c.alphaF() * qBound(0.0, opacity, 1.0)));
    return out;
}

QColor white(qreal opacity) { return alpha(Qt::white, opacity); }

QLinearGradient borderGradient(const QRectF &r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, white(0.15));
    g.setColorAt(1, white(0.04));
    return g;
}
}  // namespace WFTheme

QColor fromModel(const Rgb &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }

const QColor &bgWork() {
    static const QColor c = fromModel(WFColors::bgWork);
    return c;
}

const QColor &accent() {
    static const QColor c = fromModel(WFColors::accent);
    return c;
}

const QColor &warm() {
    static const QColor c = fromModel(WFColors::warm);
    return c;
}

const QList<QColor> &sliceColors() {
    static const QList<QColor> list = [] {
        QList<QColor> out;
        for (const Rgb &c : WFColors::sliceColors) out << fromModel(c);
        return out;
    }();
    return list;
}
