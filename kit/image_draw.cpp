/*
 * Records an image draw together with the painter state that affects it, then replays it. The
 * three factories reduce their arguments to a target and a source rectangle. paint() replays under
 * the world transform and puts the painter's state back; paintOnDevice() works in device pixels
 * and leaves the painter changed, so its caller must save what it needs.
 */
#include "kit/image_draw.h"

WFImageDraw WFImageDraw::at(const QPainter &p, QPointF at, const QImage &image) {
    return WFImageDraw(p, Form::at, QRectF(at, image.deviceIndependentSize()), image, QRectF(image.rect()));
}

WFImageDraw WFImageDraw::part(const QPainter &p, QPointF at, const QImage &image, const QRect &source) {
    return WFImageDraw(p, Form::part, QRectF(at, QSizeF(source.size()) / image.devicePixelRatio()), image,
                       QRectF(source));
}

WFImageDraw WFImageDraw::scaled(const QPainter &p, const QRectF &target, const QImage &image, const QRectF &source) {
    return WFImageDraw(p, Form::scaled, target, image, source);
}

// device_ is read by moved_, splits_ and bounds_, so it must stay declared before them. An image
// landing on 2.5 to 12.5 across gets bounds from 1 to 14: rounded outwards to 2 and 13, then a
// pixel more each side.
WFImageDraw::WFImageDraw(const QPainter &p, Form form, const QRectF &target, const QImage &image, const QRectF &source)
    : form_(form),
      image_(image),
      target_(target),
      source_(source),
      world_(p.worldTransform()),
      device_(p.deviceTransform()),
      opacity_(p.opacity()),
      mode_(p.compositionMode()),
      smooth_(p.testRenderHint(QPainter::SmoothPixmapTransform)),
      antialiased_(p.testRenderHint(QPainter::Antialiasing)),
      moved_(form != Form::scaled && device_.type() <= QTransform::TxTranslate && image.devicePixelRatio() == 1),
      splits_(moved_ || (form == Form::scaled && smooth_ && device_.type() <= QTransform::TxScale)),
      bounds_(device_.mapRect(target_).toAlignedRect().adjusted(-1, -1, 1, 1)) {}

void WFImageDraw::draw(QPainter &p, QPointF at) const {
    p.setOpacity(opacity_);
    p.setCompositionMode(mode_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth_);
    p.setRenderHint(QPainter::Antialiasing, antialiased_);
    switch (form_) {
        case Form::at:
            p.drawImage(at, image_);
            break;
        case Form::part:
            p.drawImage(at, image_, source_.toRect());
            break;
        case Form::scaled:
            p.drawImage(target_, image_, source_);
            break;
    }
}

void WFImageDraw::paint(QPainter &p) const {
    p.save();
    p.setWorldTransform(world_);
    draw(p, target_.topLeft());
    p.restore();
}

void WFImageDraw::paintOnDevice(QPainter &p) const {
    if (moved_) {
        // Where the engine would place it drawn whole: its device position rounded.
        const QPointF at = device_.map(target_.topLeft());
        // The point is already in device pixels, so the transform is cleared: left in place it
        // would move the image a second time.
        p.setWorldTransform(QTransform());
        draw(p, QPointF(qRound(at.x()), qRound(at.y())));
        return;
    }
    p.setWorldTransform(device_);
    draw(p, target_.topLeft());
}
