#pragma once
// What a window shows (its backing store's pixels, as on screen), and where two pictures
// first differ.

#include <QBackingStore>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

// The pixels of the window of `w` under it, or a null image when its backing store is not
// an image.
inline QImage shownPixels(QWidget &w) {
    QPaintDevice *device = w.backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image) return {};
    const qreal dpr = w.devicePixelRatioF();
    return static_cast<QImage *>(device)
        ->copy(QRect(QPoint(0, 0), w.size() * dpr))
        .convertToFormat(QImage::Format_RGB32);
}

// The first pixel within `within` (by rows) where two opaque pictures differ, or "".
inline std::string firstDifference(const QImage &a, const QImage &b, const QRect &within) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if ((a.pixel(x, y) | 0xff000000u) != (b.pixel(x, y) | 0xff000000u))
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16)
                    .toStdString();
    return {};
}
inline std::string firstDifference(const QImage &a, const QImage &b) { return firstDifference(a, b, a.rect()); }
