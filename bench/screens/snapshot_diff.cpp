// Compares two pictures pixel for pixel: prints "same", or how many pixels differ, by
// how much at most (one colour channel, 0…255) and the rectangle they lie in.
// Usage: snapshot_diff BEFORE.png AFTER.png [CROP.png]   (exit 0: same, 1: they differ, 2: error)
// With CROP.png, the differing area of both (before above, after below) is written there,
// three times enlarged, to look at.
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: snapshot_diff BEFORE.png AFTER.png [CROP.png]\n");
        return 2;
    }
    const QImage a = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_ARGB32);
    if (a.isNull() || b.isNull()) {
        std::fprintf(stderr, "snapshot_diff: cannot read %s\n", a.isNull() ? argv[1] : argv[2]);
        return 2;
    }
    if (a.size() != b.size()) {
        std::printf("sizes differ: %dx%d against %dx%d\n", a.width(), a.height(), b.width(), b.height());
        return 1;
    }
    qint64 differ = 0;
    int worst = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] == pb[x]) continue;
            ++differ;
            where |= QRect(x, y, 1, 1);
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
        }
    }
    if (differ == 0) {
        std::printf("same\n");
        return 0;
    }
    if (argc == 4) {
        const QRect area = where.adjusted(-4, -4, 4, 4).intersected(a.rect());
        QImage both(area.width(), area.height() * 2 + 2, QImage::Format_ARGB32);
        both.fill(Qt::red);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                both.setPixel(x, y, a.pixel(area.x() + x, area.y() + y));
                both.setPixel(x, area.height() + 2 + y, b.pixel(area.x() + x, area.y() + y));
            }
        both.scaled(both.size() * 3).save(QString::fromLocal8Bit(argv[3]));
    }
    std::printf("%lld pixels differ (at most %d in a channel) within %d,%d %dx%d\n", differ, worst, where.x(),
                where.y(), where.width(), where.height());
    return 1;
}
