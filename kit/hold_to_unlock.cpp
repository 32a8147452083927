#include "kit/hold_to_unlock.h"

#include "kit/fonts.h"
#include "kit/symbols.h"
#include "kit/text.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

HoldToUnlock::HoldToUnlock(const Clock &clock, std::function<void()> action, const QString &label, QWidget *parent)
    : QWidget(parent), clock_(clock), action_(std::move(action)), label_(label) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

QSize HoldToUnlock::sizeHint() const { return QSize(int(fullWidth), int(height)); }

qreal HoldToUnlock::seconds(const QDateTime &since) const {
    if (!since.isValid()) return 1e9;
    return since.msecsTo(clock_.now()) / 1000.0;
}

qreal HoldToUnlock::fillWidth() const {
    if (pressing_) return fullWidth * qBound(0.0, seconds(pressedAt_) / holdSeconds, 1.0);
    const qreal t = qBound(0.0, seconds(releasedAt_) / shrinkSeconds, 1.0);
    const qreal eased = 1 - (1 - t) * (1 - t);  // ease-out
    return releaseWidth_ * (1 - eased);
}

void HoldToUnlock::poll() {
    if (pressing_ && seconds(pressedAt_) >= holdSeconds) {
        endPress();
        if (action_) action_();
    }
    if (!pressing_ && fillWidth() <= 0) poll_.stop();
    update();
}

void HoldToUnlock::endPress() {
    releaseWidth_ = fillWidth();
    pressing_ = false;
    releasedAt_ = clock_.now();
}

void HoldToUnlock::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height / 2, height / 2);
    if (!capsule.contains(e->position())) return;
    pressing_ = true;
    pressedAt_ = clock_.now();
    pressPos_ = e->position();
    poll_.start();
    update();
}

void HoldToUnlock::mouseMoveEvent(QMouseEvent *e) {
    if (!pressing_) return;
    const QPointF d = e->position() - pressPos_;
    if (std::hypot(d.x(), d.y()) > maxDrift) {
        endPress();
        update();
    }
}

void HoldToUnlock::mouseReleaseEvent(QMouseEvent *) {
    if (!pressing_) return;
    poll();  // a release at or past the full hold still counts
    if (pressing_) endPress();
    update();
}

void HoldToUnlock::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, fullWidth, height);
    QPainterPath capsule;
    capsule.addRoundedRect(r, height / 2, height / 2);
    p.setClipPath(capsule);
    p.fillPath(capsule, WFTheme::white(0.05));
    const qreal w = fillWidth();
    if (w > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, w, height), qMin(height, w) / 2, height / 2);
        p.fillPath(fill, WFTheme::alpha(WFTheme::coral, 0.48));
    }
    const QColor fg = WFTheme::white(pressing_ ? 0.95 : 0.52);
    const QString sym = pressing_ ? QStringLiteral("lock.open.rotation") : QStringLiteral("lock.fill");
    const QString text = pressing_ ? QStringLiteral("Keep holding\u2026") : label_;
    const QFont tf = WFFont::rounded(12.5, WFFont::Medium);
    const WFText::Block tb = WFText::measure(text, tf);
    const QSizeF ic = WFSymbol::extent(sym, 11);
    const qreal total = ic.width() + 6 + tb.width;
    qreal x = r.center().x() - total / 2;
    WFSymbol::draw(p, sym, QPointF(x + ic.width() / 2, r.center().y()), 11, fg);
    x += ic.width() + 6;
    WFText::draw(p, QPointF(x, r.center().y() - tb.height / 2), 0, text, tf, fg);
    p.setClipping(false);
    p.setPen(QPen(WFTheme::white(0.09), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), height / 2 - 0.5, height / 2 - 0.5);
}
