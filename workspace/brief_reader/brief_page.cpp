/*
 * Building a layout and using it are kept apart here. Setting content, resizing and height queries
 * go through relayout(), which runs the stored builder and fits the widget's height to the result.
 * Painting, hover and clicks then read the same layout_, so what is drawn and what can be clicked
 * agree.
 */
#include "workspace/brief_reader/brief_page.h"

#include "workspace/brief_reader/link_opener.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

BriefPage::BriefPage(LinkOpener &opener, QWidget *parent) : QWidget(parent), opener_(opener) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
}

void BriefPage::setContent(std::function<PageLayout(qreal)> build) {
    build_ = std::move(build);
    // A real width is above zero, so -1 forces the next relayout() past its same-width check.
    laidOutWidth_ = -1;
    relayout(width());
    update();
}

qreal BriefPage::heightFor(qreal width) {
    relayout(width);
    return layout_.height;
}

void BriefPage::relayout(qreal width) {
    if (!build_ || width <= 0 || width == laidOutWidth_) return;
    layout_ = build_(width);
    laidOutWidth_ = width;
    ++layoutsMade_;
    const int h = int(std::ceil(layout_.height));
    // laidOutWidth_ is set before this resize, because resizeEvent() calls relayout() again.
    if (height() != h) resize(this->width(), h);
}

void BriefPage::resizeEvent(QResizeEvent *) { relayout(width()); }

void BriefPage::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF exposed = e->rect();
    for (const PageItem &item : layout_.items) {
        if (!item.rect.intersects(exposed)) continue;
        item.paint(p);
    }
}

void BriefPage::mouseMoveEvent(QMouseEvent *e) {
    setCursor(layout_.linkAt(e->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void BriefPage::mousePressEvent(QMouseEvent *e) {
    pressed_ = e->button() == Qt::LeftButton ? layout_.linkAt(e->position()) : QUrl();
}

void BriefPage::mouseReleaseEvent(QMouseEvent *e) {
    const QUrl was = pressed_;
    pressed_.clear();
    if (e->button() != Qt::LeftButton || was.isEmpty()) return;
    // A link opens only if press and release hit the same address.
    if (layout_.linkAt(e->position()) == was && InlineMarkdown::opens(was)) opener_.open(was);
}
