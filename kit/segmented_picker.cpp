/*
 * Lays a row of equal segments across a rectangle and paints them as a rounded track with one
 * raised knob. Painting takes its geometry from the same function a caller can use alone, so the
 * rectangles it returns match what was drawn.
 */
#include "kit/segmented_picker.h"

#include "kit/fonts.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace WFSegmented {
QList<QRectF> segments(const QRectF &r, qsizetype count) {
    QList<QRectF> out;
    if (count <= 0) return out;
    const qreal inset = 2;
    // Both side margins come off before the split: 304 wide with three options gives segments 100
    // wide. A count of zero has returned above, so nothing divides by it.
    const qreal w = (r.width() - 2 * inset) / count;
    for (qsizetype i = 0; i < count; ++i)
        out << QRectF(r.left() + inset + i * w, r.top() + inset, w, r.height() - 2 * inset);
    return out;
}

QList<QRectF> paint(QPainter &p, const QRectF &r, const QStringList &options, int selected) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(r, 8, 8);
    p.fillPath(track, WFTheme::white(0.07));
    p.setPen(QPen(WFTheme::white(0.08), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    const QList<QRectF> segs = segments(r, options.size());
    for (int i = 0; i < segs.size(); ++i) {
        const bool on = i == selected;
        if (on) {
            QPainterPath knob;
            knob.addRoundedRect(segs[i], 6, 6);
            p.fillPath(knob, WFTheme::white(0.2));
        } else if (i > 0 && i - 1 != selected) {
            // A divider stands at the left edge of its segment and is left out on both sides of
            // the knob.
            p.setPen(QPen(WFTheme::white(0.12), 1));
            p.drawLine(QPointF(segs[i].left(), segs[i].top() + 6), QPointF(segs[i].left(), segs[i].bottom() - 6));
        }
        const QFont f = WFFont::system(12.5, on ? WFFont::Semibold : WFFont::Medium);
        const WFText::Block b = WFText::measure(options[i], f, segs[i].width() - 12, 1);
        WFText::draw(p, QPointF(segs[i].left() + 6, segs[i].center().y() - b.height / 2), segs[i].width() - 12,
                     options[i], f, on ? WFTheme::ink : WFTheme::inkMuted, Qt::AlignHCenter, 1);
    }
    p.restore();
    return segs;
}
}  // namespace WFSegmented
