/*
 * Turns symbol names into vector outlines and fills them. path() is the common route: it takes a
 * glyph from the symbol font if the table has the name, else a hand-drawn outline, else a plain
 * ring. draw(), drawGradient() and extent() all build on it, so what is measured is what gets
 * painted. Outlines are built afresh on each call.
 */
#include "screens/kit/symbols.h"

#include "screens/kit/fonts.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace WFSymbol {
namespace {
// Symbol name -> Material Icons code point (ligature name in the comment).
const QHash<QString, char32_t> &glyphs() {
    static const QHash<QString, char32_t> map = {
        {QStringLiteral("sparkles"), 0xe65f},                              // auto_awesome
        {QStringLiteral("arrow.right"), 0xe5c8},                           // arrow_forward
        {QStringLiteral("arrow.clockwise"), 0xe5d5},                       // refresh
        {QStringLiteral("clock"), 0xe8b5},                                 // schedule
        {QStringLiteral("checkmark"), 0xe5ca},                             // check
        {QStringLiteral("plus"), 0xe145},                                  // add
        {QStringLiteral("lock.fill"), 0xe897},                             // lock
        {QStringLiteral("lock.open.rotation"), 0xe898},                    // lock_open
        {QStringLiteral("pencil.line"), 0xe745},                           // edit_note
        {QStringLiteral("star.fill"), 0xe838},                             // star
        {QStringLiteral("applewatch.radiowaves.left.and.right"), 0xe334},  // watch
        {QStringLiteral("arrow.uturn.backward"), 0xe166},                  // undo
        {QStringLiteral("sun.horizon.fill"), 0xe1c6},                      // wb_twilight
        {QStringLiteral("mountain.2.fill"), 0xe3f7},                       // landscape
        {QStringLiteral("moon.stars.fill"), 0xea46},                       // nights_stay
    };
    return map;
}

// Outlines drawn by hand in a unit box from (-0.5,-0.5) to (0.5,0.5).
QPainterPath handDrawn(const QString &name) {
    // Left empty for a name not handled here, which known() and path() take as "no such drawing".
    // Parts must not overlap, because a QPainterPath fills odd-even by default and overlaps would
    // turn into holes.
    QPainterPath u;
    if (name == QLatin1String("sunset.fill")) {
        // Half a sun on the horizon, three rays, and an arrow pointing down under the line.
        u.moveTo(-0.26, 0.08);
        // Starts at the left and sweeps clockwise over the top; the box is centred on y = 0.08, so
        // the flat side lies there.
        u.arcTo(QRectF(-0.26, -0.18, 0.52, 0.52), 180, -180);
        u.closeSubpath();
        // Angles run anticlockwise from the right, hence the minus on the sine. The ray at 90
        // degrees goes from y = -0.25 to -0.37, and n widens it by 0.035 to each side.
        for (double deg : {150.0, 90.0, 30.0}) {
            const double a = qDegreesToRadians(deg);
            QPainterPath ray;
            const QPointF c(0, 0.08);
            const QPointF d(std::cos(a), -std::sin(a));
            const QPointF n(-d.y() * 0.035, d.x() * 0.035);
            ray.moveTo(c + d * 0.33 + n);
            ray.lineTo(c + d * 0.45 + n);
            ray.lineTo(c + d * 0.45 - n);
            ray.lineTo(c + d * 0.33 - n);
            ray.closeSubpath();
            u.addPath(ray);
        }
        // Begins 0.04 below the sun's flat side, leaving a gap between them.
        u.addRect(QRectF(-0.46, 0.12, 0.92, 0.07));
        QPainterPath arrow;
        arrow.moveTo(-0.12, 0.26);
        arrow.lineTo(0.12, 0.26);
        arrow.lineTo(0.0, 0.42);
        arrow.closeSubpath();
        u.addPath(arrow);
    }
    return u;
}
}  // namespace

std::optional<char32_t> codePoint(const QString &name) {
    const auto it = glyphs().constFind(name);
    if (it == glyphs().constEnd()) return std::nullopt;
    return *it;
}

// False means that path() would still return something, namely the ring.
bool known(const QString &name) { return codePoint(name).has_value() || !handDrawn(name).isEmpty(); }

QPainterPath path(const QString &name, QPointF center, qreal size) {
    QPainterPath out;
    if (const auto cp = codePoint(name)) {
        const QFont f = WFFont::symbol(size);
        out.addText(QPointF(0, 0), f, QString::fromUcs4(&*cp, 1));
        // Centre the glyph's ink on the point.
        const QRectF ink = out.boundingRect();
        // Baseline and side bearings drop out this way, so glyphs with uneven margins still sit in
        // the middle.
        out.translate(center - ink.center());
        return out;
    }
    QPainterPath u = handDrawn(name);
    if (u.isEmpty()) {
        // Two nested circles under the odd-even rule: the inner one cuts a hole, giving a ring
        // between 0.22 and 0.35 of the unit box.
        u.addEllipse(QRectF(-0.35, -0.35, 0.7, 0.7));
        u.addEllipse(QRectF(-0.22, -0.22, 0.44, 0.44));
    }
    QTransform t;
    // Points are scaled first and moved second, although the calls stand the other way round. At
    // size 20 the unit box becomes 21 wide around the centre.
    t.translate(center.x(), center.y());
    t.scale(size * 1.05, size * 1.05);
    return t.map(u);
}

void draw(QPainter &p, const QString &name, QPointF center, qreal size, const QBrush &brush) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path(name, center, size), brush);
    p.restore();
}

void drawGradient(QPainter &p, const QString &name, QPointF center, qreal size, const QColor &top,
                  const QColor &bottom) {
    const QPainterPath sym = path(name, center, size);
    const QRectF b = sym.boundingRect();
    // Spans the outline's own bounds, so both end colours are reached at its top and bottom edges.
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(sym, g);
    p.restore();
}

// The size of the ink, not of the font's line or the nominal box; the centre passed does not
// affect it.
QSizeF extent(const QString &name, qreal size) { return path(name, QPointF(0, 0), size).boundingRect().size(); }
}  // namespace WFSymbol
