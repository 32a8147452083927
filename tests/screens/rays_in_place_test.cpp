// The rays and the images over them written in place into the image a painter draws on,
// their bands shared out over the row workers, against the same frame drawn in through
// band images: pixel for pixel, on images and through a widget's backing store, repainted
// whole and in part. And which painters are written in place at all.
#include "kit/backdrop.h"
#include "kit/device_pixels.h"
#include "kit/image_draw.h"
#include "kit/rays.h"
#include "kit/row_workers.h"
#include "kit/theme.h"
#include "tests/screens/thread_waits.h"
#include "tests/screens/window_pixels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {
// A translucent picture whose every pixel differs from its neighbours.
const QImage &picture() {
    static const QImage img = [] {
        QImage out(300, 40, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                out.setPixel(x, y, qPremultiply(qRgba(x & 255, y * 6, (x * y) & 255, 40 + (x + 3 * y) % 200)));
        return out;
    }();
    return img;
}

// Images over the rays across band edges: one moved by a fraction of a pixel that starts
// in the last row of a band, a smoothly stretched one, one placed whole, and with
// `plainly` one stretched without smoothing, placed just short of a fraction where the
// engine picks its first row of a band otherwise than drawing it whole.
QList<WFImageDraw> imagesOver(QPainter &p, bool plainly) {
    const int edge = WFRays::Layer::kBandRows;
    QList<WFImageDraw> over;
    p.save();
    p.setOpacity(0.6);
    over << WFImageDraw::part(p, QPointF(21, edge - 0.7), picture(), QRect(0, 5, 300, 6));
    if (plainly)
        over << WFImageDraw::scaled(p, QRectF(10.3, edge - 0.85 - 3e-14, 230, 6), picture(), QRectF(2, 3.5, 96, 20));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    over << WFImageDraw::scaled(p, QRectF(40.5, edge + 36.25, 500, 90.5), picture(), QRectF(0, 2.5, 300, 30));
    p.setOpacity(1);
    over << WFImageDraw::at(p, QPointF(200, 2 * edge - 20), picture());
    p.restore();
    return over;
}

WFRays::Look look(QSizeF area, double angle) { return WFRays::Look{area, QColor(255, 204, 77), 0.3, angle}; }

const WFBackdrop &backdrop() {
    static const WFBackdrop b(WFTheme::canvas, WFTheme::mint);
    return b;
}

// The rays over the backdrop at `angle`, and the images over them.
void paintFrame(QPainter &p, QSizeF area, double angle, bool plainly = false) {
    static WFRays::Layer layer;
    layer.paint(p, look(area, angle), &backdrop(), imagesOver(p, plainly));
}

// What an image is filled with before a frame is drawn on it: a colour the frame has nowhere.
constexpr QRgb kUnpainted = qRgb(255, 0, 255);

// The frame drawn in through band images, the images drawn whole after: by a painter
// clipped (to the whole image), never written in place.
QImage throughBands(QSize size, qreal dpr, double angle, QPointF shift = {}, bool plainly = false) {
    QImage img(size * dpr, QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(kUnpainted);
    QPainter p(&img);
    p.setClipRect(QRect(QPoint(0, 0), size));
    p.translate(shift);
    static WFRays::Layer layer;
    layer.paint(p, look(QSizeF(size) - QSizeF(shift.x(), shift.y()), angle), &backdrop());
    for (const WFImageDraw &d : imagesOver(p, plainly)) d.paint(p);
    return img;
}

// A widget that paints the frame at its angle, opaque.
class FrameWidget : public QWidget {
public:
    double angle = 0.5;
    FrameWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintFrame(p, size(), angle);
    }
};
}  // namespace

// On an image, whole or shifted by whole pixels, at one, one and a half and two device
// pixels a pixel (at one and a half, an area whose width in device pixels ends in half a
// pixel: 961.5, its last column rounded up), in either 32-bit format, with and without
// helpers, with an image stretched without smoothing (which the engine draws otherwise
// clipped to a band): the same pixels as the rays through band images and the images
// drawn whole, and every pixel of an image drawn from its corner painted. Shifted by half
// a pixel it is drawn in through band images too, and matches.
TEST(RaysInPlace, AFrameWrittenInPlaceIsTheFrameDrawnThroughBands) {
    const struct {
        const char *name;
        qreal dpr;
        QPointF shift;
        QImage::Format format;
        int helpers;
        bool plainly;
        QSize size = {640, 400};
    } cases[] = {
        {"plain", 1, {}, QImage::Format_RGB32, 3, false},
        {"alone", 1, {}, QImage::Format_RGB32, 0, false},
        {"premultiplied", 1, {}, QImage::Format_ARGB32_Premultiplied, 3, false},
        {"shifted", 1, {7, 3}, QImage::Format_RGB32, 3, false},
        {"half a pixel", 1, {0.5, 0}, QImage::Format_RGB32, 3, false},
        {"twice the pixels", 2, {}, QImage::Format_RGB32, 3, false},
        {"stretched plainly", 1, {}, QImage::Format_RGB32, 3, true},
        {"one and a half pixels a pixel", 1.5, {}, QImage::Format_RGB32, 3, false, {641, 401}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RowHelpers helpers(c.helpers);
        QImage img(c.size * c.dpr, c.format);
        img.setDevicePixelRatio(c.dpr);
        img.fill(kUnpainted);
        QPainter p(&img);
        p.translate(c.shift);
        paintFrame(p, QSizeF(c.size) - QSizeF(c.shift.x(), c.shift.y()), 1.1, c.plainly);
        p.end();
        const QImage frame = img.convertToFormat(QImage::Format_RGB32);
        const QImage bands = throughBands(c.size, c.dpr, 1.1, c.shift, c.plainly);
        EXPECT_EQ(firstDifference(frame, bands, bands.rect()), "");
        if (!c.shift.isNull()) continue;
        QPoint left(-1, -1);
        for (int y = 0; y < frame.height() && left.x() < 0; ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixel(x, y) == kUnpainted) {
                    left = QPoint(x, y);
                    break;
                }
        EXPECT_EQ(left, QPoint(-1, -1)) << "left unpainted at " << left.x() << "," << left.y() << " of "
                                        << frame.width() << "x" << frame.height();
    }
}

// Which painters are written in place: one on an image (a pixmap's own included), or
// shifted on it by whole pixels (within its rows); not one shifted by a fraction, scaled,
// turned, faded or clipped.
TEST(RaysInPlace, OnlyAPainterOnAnImageAtWholePixelsIsWrittenInPlace) {
    QImage img(200, 100, QImage::Format_RGB32);
    const struct {
        const char *name;
        std::function<void(QPainter &)> set;
        bool inPlace;
    } cases[] = {
        {"plain", [](QPainter &) {}, true},
        {"shifted", [](QPainter &p) { p.translate(0, 30); }, true},
        {"shifted by a fraction", [](QPainter &p) { p.translate(0.25, 0); }, false},
        {"scaled", [](QPainter &p) { p.scale(2, 2); }, false},
        {"turned", [](QPainter &p) { p.rotate(90); }, false},
        {"faded", [](QPainter &p) { p.setOpacity(0.5); }, false},
        {"clipped", [](QPainter &p) { p.setClipRect(0, 0, 50, 50); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPainter p(&img);
        c.set(p);
        const auto target = WFDevicePixels::of(p, QSize(200, 100));
        ASSERT_EQ(target.has_value(), c.inPlace);
        if (!target) continue;
        EXPECT_EQ(target->image, &img);
        // Rows shifted off the image are left out.
        const int top = c.name == std::string("shifted") ? 30 : 0;
        EXPECT_EQ(target->rows, (QList<std::pair<int, int>>{{0, 100 - top}}));
        EXPECT_EQ(target->origin, QPoint(0, top));
    }
    QPixmap pm(200, 100);
    QPainter onPixmap(&pm);
    EXPECT_TRUE(WFDevicePixels::of(onPixmap, QSize(200, 100)));
}

// Through a widget's backing store: a whole repaint, then one of a band of whole rows
// (written in place, only those rows) and one of part of the rows (drawn in through band
// images, clipped): inside the part the new frame, outside it the old one, pixel for pixel.
TEST(RaysInPlace, AWidgetRepaintedInPartChangesOnlyThatPart) {
    const QSize size(640, 400);
    const QRect rows(0, 50, 640, 120), part(30, 50, 200, 120);
    for (const QRect &region : {rows, part}) {
        SCOPED_TRACE(region.width());
        FrameWidget w;
        w.resize(size);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.angle = 0.5;
        w.repaint();
        const QImage before = shownPixels(w);
        ASSERT_FALSE(before.isNull()) << "the backing store is not an image";
        EXPECT_EQ(firstDifference(before, throughBands(size, 1, 0.5), before.rect()), "");
        w.angle = 2.0;
        w.repaint(region);
        const QImage after = shownPixels(w), next = throughBands(size, 1, 2.0);
        EXPECT_EQ(firstDifference(after, next, region), "");
        const QRect left(0, 50, region.left(), 120), right(region.right() + 1, 50, 639 - region.right(), 120);
        for (const QRect &outside : {QRect(0, 0, 640, 50), QRect(0, 170, 640, 230), left, right})
            if (!outside.isEmpty()) {
                EXPECT_EQ(firstDifference(after, before, outside), "");
            }
    }
}

// Every band is filled once, by the calling thread or a helper, before the call returns;
// with no helpers the calling thread fills them all.
TEST(RaysInPlace, RowWorkersFillEveryBandOnceBeforeReturning) {
    for (const int helpers : {3, 0})
        for (const int bands : {0, 1, 2, 23, 500}) {
            SCOPED_TRACE(QStringLiteral("%1 helpers, %2 bands").arg(helpers).arg(bands).toStdString());
            const RowHelpers h(helpers);
            std::unique_ptr<std::atomic<int>[]> filled(new std::atomic<int>[size_t(std::max(bands, 1))] {});
            std::atomic<bool> elsewhere = false, outOfRange = false;
            const auto caller = std::this_thread::get_id();
            WFRows::forBands(bands, [&](int band, int worker) {
                if (worker < 0 || worker >= WFRows::kMostWorkers) outOfRange = true;
                if ((worker == 0) != (std::this_thread::get_id() == caller)) outOfRange = true;
                if (std::this_thread::get_id() != caller) elsewhere = true;
                // Slow bands, so that helpers are still filling some when the caller runs out.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++filled[size_t(band)];
            });
            for (int b = 0; b < bands; ++b) ASSERT_EQ(filled[size_t(b)].load(), 1) << "band " << b;
            EXPECT_FALSE(outOfRange);
            if (helpers == 0) {
                EXPECT_FALSE(elsewhere);
            }
        }
}
