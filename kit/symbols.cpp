/*
 * Turns a symbol name into an outline and fills it with a brush or a gradient. A name is looked up
 * first in the glyph table, then among the outlines drawn by hand, and becomes a ring when both
 * fail. Drawing and measuring build on the same path function, so a measured size agrees with what
 * is painted. The outline is built afresh at each call; only the name table is kept.
 */
#include "kit/symbols.h"

#include "kit/fonts.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace WFSymbol {
namespace {
// Symbol name -> Material Icons code point (ligature name in the comment).
const QHash<QString, char32_t> &glyphs() {
    // Built on the first call, then only read. Names must match exactly: "sparkles" is a glyph
    // here, while "sparkle" is drawn by hand below.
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
        {QStringLiteral("newspaper.fill"), 0xeb81},                        // newspaper
        {QStringLiteral("calendar"), 0xe935},                              // calendar_today
        {QStringLiteral("house.fill"), 0xe88a},                            // home
        {QStringLiteral("book.closed.fill"), 0xea19},                      // menu_book
        {QStringLiteral("target"), 0xe8e1},                                // track_changes
        {QStringLiteral("sun.max.fill"), 0xe430},                          // wb_sunny
        {QStringLiteral("doc.on.doc"), 0xe14d},                            // content_copy
        {QStringLiteral("arrow.down.doc"), 0xe2c4},                        // file_download
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xf1ce},    // open_in_full
        {QStringLiteral("info.circle.fill"), 0xe88e},                      // info
        {QStringLiteral("wand.and.stars"), 0xe663},                        // auto_fix_high
        {QStringLiteral("laptopcomputer"), 0xe31e},                        // laptop
        {QStringLiteral("iphone.and.arrow.forward"), 0xf05c},              // send_to_mobile
        {QStringLiteral("leaf.fill"), 0xea35},                             // eco
        {QStringLiteral("compass.drawing"), 0xe87a},                       // explore
        {QStringLiteral("chevron.down"), 0xe5cf},                          // expand_more
        {QStringLiteral("chevron.up"), 0xe5ce},                            // expand_less
        {QStringLiteral("plus.circle.fill"), 0xe147},                      // add_circle
        {QStringLiteral("checklist"), 0xe6b1},                             // checklist
        {QStringLiteral("return"), 0xe31b},                                // keyboard_return
        {QStringLiteral("slider.horizontal.3"), 0xe429},                   // tune
        {QStringLiteral("bolt.fill"), 0xea0b},                             // bolt
        {QStringLiteral("timer"), 0xe425},                                 // timer
        {QStringLiteral("pause.fill"), 0xe034},                            // pause
        {QStringLiteral("play.fill"), 0xe037},                             // play_arrow
        {QStringLiteral("hourglass"), 0xe88b},                             // hourglass_empty
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},                 // check_circle
        {QStringLiteral("star"), 0xe83a},                                  // star_border
        {QStringLiteral("xmark"), 0xe5cd},                                 // close
        {QStringLiteral("minus"), 0xe15b},                                 // remove
        {QStringLiteral("trash"), 0xe872},                                 // delete
    };
    return map;
}

// Outlines drawn by hand in a unit box from (-0.5,-0.5) to (0.5,0.5).
QPainterPath handDrawn(const QString &name) {
    // Stays empty for a name without a drawing, which is how the callers tell that there is none.
    QPainterPath u;
    if (name == QLatin1String("sunset.fill")) {
        // Half a sun on the horizon, three rays, and an arrow pointing down under the line.
        u.moveTo(-0.26, 0.08);
        // The box is centred on (0, 0.08) with radius 0.26, so 180 degrees is the point just moved
        // to. Qt counts angles anticlockwise, so a sweep of -180 runs over the top to the right
        // end, and closing the path draws the flat horizon.
        u.arcTo(QRectF(-0.26, -0.18, 0.52, 0.52), 180, -180);
        u.closeSubpath();
        for (double deg : {150.0, 90.0, 30.0}) {
            const double a = qDegreesToRadians(deg);
            QPainterPath ray;
            const QPointF c(0, 0.08);
            const QPointF d(std::cos(a), -std::sin(a));
            // Normal to the ray and half its thickness long. At 90 degrees d is (0, -1) and n is
            // (0.035, 0), so the ray is 0.07 wide and runs from y -0.25 to -0.37, clear of the
            // sun's top at -0.18.
            const QPointF n(-d.y() * 0.035, d.x() * 0.035);
            ray.moveTo(c + d * 0.33 + n);
            ray.lineTo(c + d * 0.45 + n);
            ray.lineTo(c + d * 0.45 - n);
            ray.lineTo(c + d * 0.33 - n);
            ray.closeSubpath();
            u.addPath(ray);
        }
        u.addRect(QRectF(-0.46, 0.12, 0.92, 0.07));
        QPainterPath arrow;
        arrow.moveTo(-0.12, 0.26);
        arrow.lineTo(0.12, 0.26);
        arrow.lineTo(0.0, 0.42);
        arrow.closeSubpath();
        u.addPath(arrow);
    } else if (name == QLatin1String("sparkle")) {
        // One four-pointed star with softly pinched sides.
        const QPointF tips[4] = {{0, -0.45}, {0.45, 0}, {0, 0.45}, {-0.45, 0}};
        u.moveTo(tips[0]);
        // A control point at the centre bends each side inward: the first passes through (0.1125,
        // -0.1125) at its middle, where a straight side would pass through (0.225, -0.225). The
        // modulo leads the fourth side back to the first tip.
        for (int i = 0; i < 4; ++i) u.quadTo(QPointF(0, 0), tips[(i + 1) % 4]);
        u.closeSubpath();
    }
    return u;
}
}  // namespace

std::optional<char32_t> codePoint(const QString &name) {
    const auto it = glyphs().constFind(name);
    if (it == glyphs().constEnd()) return std::nullopt;
    return *it;
}

// True exactly when path() does not fall back to its ring; the outline is built only for a name
// without a glyph.
bool known(const QString &name) { return codePoint(name).has_value() || !handDrawn(name).isEmpty(); }

QPainterPath path(const QString &name, QPointF center, qreal size) {
    QPainterPath out;
    if (const auto cp = codePoint(name)) {
        const QFont f = WFFont::symbol(size);
        out.addText(QPointF(0, 0), f, QString::fromUcs4(&*cp, 1));
        // Centre the glyph's ink on the point.
        const QRectF ink = out.boundingRect();
        // The text was set with its baseline starting at the origin, so its ink lies off that
        // point by an amount that differs from glyph to glyph.
        out.translate(center - ink.center());
        return out;
    }
    QPainterPath u = handDrawn(name);
    if (u.isEmpty()) {
        // The path's default odd-even fill leaves the inner circle open, so the two make a ring.
        u.addEllipse(QRectF(-0.35, -0.35, 0.7, 0.7));
        u.addEllipse(QRectF(-0.22, -0.22, 0.44, 0.44));
    }
    // A point is scaled first and then moved, although the calls stand the other way round. At
    // size 20 around (100, 50) the unit point (0.5, 0) lands on (110.5, 50). Here the unit box is
    // centred, not the ink as for a glyph.
    QTransform t;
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
    // The gradient spans this symbol's own box in the painter's coordinates, so both end colours
    // are reached whatever its size or place.
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(sym, g);
    p.restore();
}

// Builds the whole outline to measure its ink. The ring at size 20 gives 0.7 * 21 = 14.7 each way.
QSizeF extent(const QString &name, qreal size) { return path(name, QPointF(0, 0), size).boundingRect().size(); }
}  // namespace WFSymbol
