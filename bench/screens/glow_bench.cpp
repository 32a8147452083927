// The reading card's shadow (a 616×714 card, blur radius 22): made and painted once, and
// painted again from the kept image, as each repaint of the card does.
#include "kit/glow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <benchmark/benchmark.h>

namespace {
QGuiApplication &app() {
    static int argc = 1;
    static char name[] = "screens_glow_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

struct Card {
    QPainterPath shape;
    QImage canvas{660, 760, QImage::Format_ARGB32_Premultiplied};
    Card() { shape.addRoundedRect(QRectF(22, 14, 616, 714), 22, 22); }
    void paint() {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        WFGlow::paint(p, QStringLiteral("bench-card"), shape, QColor::fromRgbF(0, 0, 0, 0.32), 22, QPointF(0, 8));
    }
};

void glowMadeAndPainted(benchmark::State &state) {
    app();
    Card card;
    for (auto _ : state) {
        WFGlow::clearCache();
        card.paint();
    }
}
BENCHMARK(glowMadeAndPainted)->Unit(benchmark::kMillisecond);

void glowPaintedAgain(benchmark::State &state) {
    app();
    Card card;
    card.paint();
    for (auto _ : state) card.paint();
}
BENCHMARK(glowPaintedAgain)->Unit(benchmark::kMillisecond);

}  // namespace
