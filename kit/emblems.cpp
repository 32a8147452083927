/*
 * Draws three kinds of mark with QPainter: a wheel of coloured wedges, an activity glyph and a
 * glowing badge. The drawing sits in static paint functions that take a painter and geometry, so a
 * larger screen can call them directly; the widgets only store parameters and pass them on from
 * paintEvent. The badge picks one mark and hands an emoji to the glyph's painter, which in turn
 * swaps certain emoji for tinted symbols. Sizes scale from one number, and the wheel's outline is
 * built from the same wedge and pointer helpers as its picture.
 */
#include "kit/emblems.h"

#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/symbols.h"
#include "kit/text.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

// ---- WFWheelEmblem ----

WFWheelEmblem::WFWheelEmblem(qreal size, QWidget *parent) : QWidget(parent), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize WFWheelEmblem::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

// Four colours listed twice, so wedges opposite each other match. The paint loop indexes 0 to 7,
// so the list must keep at least eight entries.
const QList<QColor> &WFWheelEmblem::slices() {
    static const QList<QColor> s = {WFTheme::coral, WFTheme::mint, WFTheme::violet, WFTheme::amber,
                                    WFTheme::coral, WFTheme::mint, WFTheme::violet, WFTheme::amber};
    return s;
}

// The floor of 1.2 takes over below a size of about 26.7; at 28 the width is 1.26.
qreal WFWheelEmblem::hubLineWidth(qreal size) { return qMax(size * 0.045, 1.2); }

namespace {
// Angles are in radians and, as y grows downwards, increase clockwise on screen.
QPointF polar(QPointF c, qreal r, qreal a) { return c + QPointF(r * std::cos(a), r * std::sin(a)); }

// Follows the outer arc from a0 to a1, then the inner arc back, each as 12 straight chords. For a
// wheel slice a chord strays from the true arc by less than a thousandth of the radius.
QPainterPath wedge(QPointF c, qreal R, qreal r, qreal a0, qreal a1) {
    QPainterPath w;
    const int steps = 12;
    w.moveTo(polar(c, R, a0));
    for (int i = 1; i <= steps; ++i) w.lineTo(polar(c, R, a0 + (a1 - a0) * i / steps));
    for (int i = steps; i >= 0; --i) w.lineTo(polar(c, r, a0 + (a1 - a0) * i / steps));
    w.closeSubpath();
    return w;
}

// The tip lies 0.46 S - 0.14 S = 0.32 S above the centre, between the ring's inner edge (about
// 0.21 S) and its outer edge, so the pointer overlaps the ring.
QPainterPath pointer(QPointF c, qreal S, qreal R) {
    QPainterPath t;
    t.moveTo(c.x() - 0.09 * S, c.y() - R - 0.06 * S);
    t.lineTo(c.x() + 0.09 * S, c.y() - R - 0.06 * S);
    t.lineTo(c.x(), c.y() - R + 0.14 * S);
    t.closeSubpath();
    return t;
}
}  // namespace

void WFWheelEmblem::paint(QPainter &p, QPointF center, qreal size) {
    const qreal S = size, R = S * 0.46, r = R * 0.46;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 8; ++k) {
        // The first wedge starts at twelve o'clock and the others follow clockwise in steps of 45
        // degrees.
        const qreal b = -M_PI / 2 + k * M_PI / 4;
        p.setBrush(slices()[k]);
        // Trimming 0.045 radians from both ends leaves a gap of 0.09 between neighbours.
        // silhouette repeats these numbers, so change them together.
        p.drawPath(wedge(center, R, r, b + 0.045, b + M_PI / 4 - 0.045));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(WFTheme::white(0.92), hubLineWidth(S)));
    // The stroke's outer edge is at about 0.186 S + 0.0225 S = 0.209 S, just inside the wedges'
    // inner edge at 0.212 S, while the width is above its floor.
    p.drawEllipse(center, r * 0.88, r * 0.88);
    // Without this the pointer would be outlined with the hub's pen.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(pointer(center, S, R));
    p.restore();
}

QPainterPath WFWheelEmblem::silhouette(QPointF center, qreal size) {
    const qreal S = size, R = S * 0.46, r = R * 0.46;
    QPainterPath s;
    // The pointer overlaps the wedges, and the default odd-even rule would punch holes there. Both
    // helpers trace their points clockwise, so the windings add up rather than cancel.
    s.setFillRule(Qt::WindingFill);
    for (int k = 0; k < 8; ++k) {
        const qreal b = -M_PI / 2 + k * M_PI / 4;
        s.addPath(wedge(center, R, r, b + 0.045, b + M_PI / 4 - 0.045));
    }
    s.addPath(pointer(center, S, R));
    return s;
}

void WFWheelEmblem::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, rect().center() + QPointF(0.5, 0.5), size_);
}

// ---- WFActivityGlyphText ----

WFActivityGlyphText::WFActivityGlyphText(const QString &emoji, const QColor &tint, qreal fontSize, QWidget *parent)
    : QWidget(parent), emoji_(emoji), tint_(tint), fontSize_(fontSize) {
    setAttribute(Qt::WA_TranslucentBackground);
}

// The size hint depends on the font size alone, so new text needs a repaint but no new layout.
void WFActivityGlyphText::setEmoji(const QString &emoji) {
    if (emoji == emoji_) return;
    emoji_ = emoji;
    update();
}

QSize WFActivityGlyphText::sizeHint() const { return QSize(qCeil(fontSize_ * 1.4), qCeil(fontSize_ * 1.4)); }

// Compares the whole string, so one of these emoji inside a longer text gets no symbol.
std::optional<WFActivityGlyphText::Glyph> WFActivityGlyphText::glyphFor(const QString &e) {
    const QString sunrise = QString::fromUcs4(U"\U0001F305"), sunriseMountains = QString::fromUcs4(U"\U0001F304");
    const QString sunset = QString::fromUcs4(U"\U0001F307");
    // The landscape emoji is matched with and without its variation selector, since the two
    // strings differ.
    const QString park = QString::fromUcs4(U"\U0001F3DE"), parkVs = QString::fromUcs4(U"\U0001F3DE\uFE0F");
    const QString night = QString::fromUcs4(U"\U0001F303"), milkyWay = QString::fromUcs4(U"\U0001F30C");
    if (e == sunrise || e == sunriseMountains) return Glyph{QStringLiteral("sun.horizon.fill"), WFTheme::amber};
    if (e == sunset) return Glyph{QStringLiteral("sunset.fill"), WFTheme::coral};
    if (e == parkVs || e == park) return Glyph{QStringLiteral("mountain.2.fill"), WFTheme::mint};
    if (e == night || e == milkyWay) return Glyph{QStringLiteral("moon.stars.fill"), WFTheme::violet};
    return std::nullopt;
}

void WFActivityGlyphText::paint(QPainter &p, const QRectF &frame, const QString &emoji, qreal fontSize,
                                const QColor &foreground) {
    const QPointF center = frame.center();
    if (const auto g = glyphFor(emoji)) {
        // This branch ignores both `foreground` and the fitting to the frame: the symbol's size
        // follows from fontSize alone.
        WFSymbol::drawGradient(p, g->symbol, center, fontSize * 0.88, Qt::white, g->color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // For example, a 40 pixel frame leaves 32 pixels, centred, for the text.
    const QSizeF room = frame.size() * frameShare;
    WFText::drawFitted(p, QRectF(center - QPointF(room.width() / 2, room.height() / 2), room), emoji,
                       WFFont::emojiText(emoji, fontSize), foreground);
    p.restore();
}

void WFActivityGlyphText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, QRectF(rect()), emoji_, fontSize_);
}

// ---- WFMedallion ----

WFMedallion::WFMedallion(const Look &look, QWidget *parent) : QWidget(parent), look_(look) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void WFMedallion::setLook(const Look &look) {
    look_ = look;
    // The new look may have another size, so the fixed size must be set again or the badge would
    // be drawn in the old bounds.
    setFixedSize(sizeHint());
    update();
}

QSize WFMedallion::sizeHint() const { return QSize(qCeil(look_.size * 1.45), qCeil(look_.size * 1.45)); }

// Tests only whether a value is set, not what it holds. paint relies on the answer to dereference
// the matching optional.
WFMedallion::Mark WFMedallion::markFor(const Look &s) {
    if (s.symbol) return Mark::Symbol;
    if (s.emoji) return Mark::Emoji;
    return Mark::None;
}

void WFMedallion::paint(QPainter &p, QPointF c, const Look &s) {
    const qreal size = s.size;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Glow.
    QRadialGradient glow(c, size * 0.85, c, 2);
    // Stop 0 lies on the 2 pixel focal circle and stop 1 at 0.85 of the size. At size 72 the
    // middle stop falls about 32 pixels out, still under the face, so only the faint tail shows
    // around it.
    glow.setColorAt(0, WFTheme::alpha(s.tint, 0.28));
    glow.setColorAt(0.5, WFTheme::alpha(s.tint, 0.04));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, size * 1.45 / 2, size * 1.45 / 2);
    // Face with its border and shadow.
    const QRectF face(c.x() - size / 2, c.y() - size / 2, size, size);
    QPainterPath facePath;
    facePath.addRoundedRect(face, size * 0.3, size * 0.3);
    // Painted before the translucent face so that it lies beneath it. The glow cache tells shapes
    // apart by key and bounding size only; one fixed key suffices because the corner radius
    // follows from the size.
    WFGlow::paint(p, QStringLiteral("medallion"), facePath, WFTheme::alpha(s.tint, 0.26), 18, QPointF(0, 6));
    QLinearGradient fill(face.topLeft(), face.bottomRight());
    fill.setColorAt(0, WFTheme::alpha(s.tint, 0.22));
    fill.setColorAt(1, WFTheme::alpha(WFTheme::surfaceHigh, 0.92));
    p.fillPath(facePath, fill);
    QLinearGradient border(face.topLeft(), face.bottomRight());
    border.setColorAt(0, WFTheme::alpha(s.tint, 0.75));
    border.setColorAt(1, WFTheme::alpha(s.tint, 0.18));
    QPen pen(QBrush(border), 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half the 1.4 pen width, so the border's outer edge meets the face's edge; the corner radius
    // shrinks by the same amount to keep the curves parallel.
    const QRectF inner = face.adjusted(0.7, 0.7, -0.7, -0.7);
    p.drawRoundedRect(inner, size * 0.3 - 0.7, size * 0.3 - 0.7);
    p.restore();
    // Mark.
    switch (markFor(s)) {
        case Mark::Symbol:
            WFSymbol::drawGradient(p, *s.symbol, c, size * 0.42, Qt::white, s.tint);
            break;
        case Mark::Emoji:
            // The face is the frame here, so at size 72 an emoji starts at about 33 pixels and
            // shrinks only if it exceeds 57.6.
            WFActivityGlyphText::paint(p, face, *s.emoji, size * 0.46);
            break;
        case Mark::None:
            break;
    }
}

void WFMedallion::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Converting to QRectF first keeps the half pixel: a 105 pixel widget has its centre at 52.5.
    paint(p, QRectF(rect()).center(), look_);
}
