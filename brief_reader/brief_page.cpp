/*
 * Shows a page of laid-out items in a widget whose height follows what has been laid out so far.
 * setContent just drops the old builder; until ensure makes a new one, layout() is an empty page
 * and painting leaves the bare background. The mouse handlers look up links in that same layout.
 */
#include "brief_reader/brief_page.h"

#include "kit/theme.h"
#include "platform/opener/opener.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

BriefPage::BriefPage(Opener &opener, QWidget *parent) : QWidget(parent), opener_(opener) {
    // Opaque: every paint covers its area in the card's colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over a link.
    setMouseTracking(true);
}

void BriefPage::setContent(Make make) {
    make_ = std::move(make);
    builder_.reset();
    update();
}

const PageLayout &BriefPage::layout() const {
    static const PageLayout none;
    return builder_ ? builder_->layout() : none;
}

void BriefPage::ensure(qreal width, qreal y) {
    if (!make_ || width <= 0) return;
    // Wrapping depends on the width, so another width discards what was laid out; the same width
    // extends it.
    if (!builder_ || width != width_) {
        builder_ = make_(width);
        width_ = width;
        ++layoutsStarted_;
    }
    builder_->extendTo(y);
    const QSize want(int(width), int(std::ceil(builder_->layout().height)));
    if (size() != want) resize(want);
}

void BriefPage::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF exposed = e->rect();
    p.fillRect(e->rect(), WFTheme::paper);
    for (const PageItem &item : layout().items)
        if (item.rect.intersects(exposed)) item.paint(p);
}

void BriefPage::mouseMoveEvent(QMouseEvent *e) {
    setCursor(layout().linkAt(e->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void BriefPage::mousePressEvent(QMouseEvent *e) {
    pressed_ = e->button() == Qt::LeftButton ? layout().linkAt(e->position()) : QUrl();
}

void BriefPage::mouseReleaseEvent(QMouseEvent *e) {
    const QUrl was = pressed_;
    pressed_.clear();
    if (e->button() != Qt::LeftButton || was.isEmpty()) return;
    // Press and release must meet the same link, so dragging off it cancels the click.
    if (layout().linkAt(e->position()) == was && InlineMarkdown::opens(was)) opener_.open(was);
}
