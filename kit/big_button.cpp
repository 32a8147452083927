/*
 * Sizes, paints and runs a capsule-shaped button. One style drives both measuring and painting,
 * and the static painter works without a widget. The widget fixes its own size from the measured
 * capsule plus a margin on each side, then paints and takes clicks within that inner rectangle.
 */
#include "kit/big_button.h"

#include "kit/fonts.h"
#include "kit/glow.h"
#include "kit/symbols.h"
#include "kit/text.h"

#include <QPainter>
#include <QtMath>

QColor BigButtonStyle::foreground() const { return prominent ? QColor::fromRgbF(0.04f, 0.06f, 0.06f) : WFTheme::ink; }

namespace {
QFont titleFont(const BigButtonStyle &s) {
    return WFFont::rounded(s.titleSize(), s.prominent ? WFFont::Bold : WFFont::Semibold);
}
}  // namespace

// Icon width and gap are added exactly as the painter adds them, so a change to one needs the
// other. A prominent title 100 wide without an icon gives 100 + 2 * 28 = 156.
QSizeF BigButton::capsuleSize(const BigButtonStyle &s) {
    const WFText::Block t = WFText::measure(s.title, titleFont(s));
    qreal w = t.width, h = t.height;
    if (!s.icon.isEmpty()) {
        const QSizeF ic = WFSymbol::extent(s.icon, s.iconSize());
        w += ic.width() + s.spacing();
        h = qMax(h, ic.height());
    }
    return QSizeF(std::ceil(w + 2 * s.padH()), std::ceil(h + 2 * s.padV()));
}

void BigButton::paint(QPainter &p, const QRectF &r, const BigButtonStyle &s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height makes the ends full half circles.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    if (s.prominent)
        WFGlow::paint(p, QStringLiteral("bigbutton"), capsule, WFTheme::alpha(s.color, 0.28), 14, QPointF(0, 4));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    if (s.prominent) {
        fill.setColorAt(0, s.color);
        fill.setColorAt(1, WFTheme::alpha(s.color, 0.84));
    } else {
        fill.setColorAt(0, WFTheme::white(0.10));
        fill.setColorAt(1, WFTheme::white(0.06));
    }
    p.fillPath(capsule, fill);
    p.setPen(QPen(WFTheme::white(s.prominent ? 0.28 : 0.14), 1));
    p.setBrush(Qt::NoBrush);
    // The one-unit pen straddles its path, so insetting by half keeps the border inside the
    // capsule.
    const QRectF in = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(in, in.height() / 2, in.height() / 2);

    const QFont tf = titleFont(s);
    const WFText::Block t = WFText::measure(s.title, tf);
    qreal contentW = t.width;
    QSizeF ic;
    if (!s.icon.isEmpty()) {
        ic = WFSymbol::extent(s.icon, s.iconSize());
        contentW += ic.width() + s.spacing();
    }
    // Icon, gap and title are centred as one group; x then moves past the icon to where the title
    // starts.
    qreal x = r.center().x() - contentW / 2;
    const QColor fg = s.foreground();
    if (!s.icon.isEmpty()) {
        WFSymbol::draw(p, s.icon, QPointF(x + ic.width() / 2, r.center().y()), s.iconSize(), fg);
        x += ic.width() + s.spacing();
    }
    WFText::draw(p, QPointF(x, r.center().y() - t.height / 2), 0, s.title, tf, fg);
    p.restore();
}

BigButton::BigButton(const BigButtonStyle &style, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // An empty action is not connected, because calling an empty std::function throws.
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    setFixedSize(sizeHint());
}

void BigButton::setStyle(const BigButtonStyle &style) {
    // The style must be stored first, since the size hint is measured from it. The explicit update
    // repaints even when the new size equals the old.
    style_ = style;
    setFixedSize(sizeHint());
    update();
}

QSize BigButton::sizeHint() const {
    const QSizeF c = capsuleSize(style_);
    // With a margin of 16, a 156 by 50 capsule asks for a 188 by 82 widget.
    return QSize(qCeil(c.width()) + 2 * shadowMargin, qCeil(c.height()) + 2 * shadowMargin);
}

QRectF BigButton::capsuleRect() const {
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void BigButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, capsuleRect(), style_);
}

// Clicks on the shadow margin miss. The test uses the capsule's bounding rectangle, so the corners
// beyond its rounded ends still count.
bool BigButton::hitButton(const QPoint &pos) const { return capsuleRect().contains(pos); }
