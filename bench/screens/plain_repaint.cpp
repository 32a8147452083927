// The yardstick of the wheel's frame rate on a real display: a plain Qt widget that fills
// the largest screen and repaints, on a 16 ms timer as the wheel does, a full-screen radial
// gradient and fourteen rounded, labelled cards that move a little each frame. Every other
// screen gets a still black window, as the break screens' away windows are. Prints the
// frames it drew in `seconds` (after a warm-up second) and the rate, on one line:
//   plain repaint: 240 frames in 4.00 s = 60 per second
// Usage: screens_plain_repaint [seconds]
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
class PlainRepaint : public QWidget {
public:
    PlainRepaint() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        clock_.start();
    }
    int frames = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        ++frames;
        const double t = clock_.nsecsElapsed() / 1e9;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        QRadialGradient g(c, 0.6 * std::max(width(), height()));
        g.setColorAt(0, QColor(40, 70, 90));
        g.setColorAt(0.5, QColor(20, 28, 40));
        g.setColorAt(1, QColor(8, 10, 14));
        p.fillRect(rect(), g);
        QFont f = font();
        f.setPixelSize(std::max(12, height() / 30));
        f.setBold(true);
        p.setFont(f);
        const double cardH = height() / 16.0, cardW = std::min(860.0, width() * 0.6);
        const double shift = std::fmod(t * 120, cardH * 1.1);
        for (int i = 0; i < 14; ++i) {
            const QRectF r(c.x() - cardW / 2, cardH * (0.6 + 1.1 * i) - shift, cardW, cardH);
            QPainterPath shape;
            shape.addRoundedRect(r, cardH / 4, cardH / 4);
            const QColor hue = QColor::fromHsvF(float(i) / 14, 0.5f, 0.9f);
            QColor fill = hue;
            fill.setAlphaF(0.2f);
            p.fillPath(shape, fill);
            p.setPen(QPen(hue, 2));
            p.drawPath(shape);
            p.setPen(Qt::white);
            p.drawText(r.adjusted(cardH / 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Card %1 · a labelled activity").arg(i + 1));
        }
    }

private:
    QElapsedTimer clock_;
};
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        std::fprintf(stderr, "plain repaint: no screen\n");
        return 1;
    }
    QScreen *main = screens.first();
    for (QScreen *s : screens)
        if (qint64(main->geometry().width()) * main->geometry().height() <
            qint64(s->geometry().width()) * s->geometry().height())
            main = s;
    PlainRepaint view;
    std::vector<std::unique_ptr<QWidget>> others;
    for (QScreen *s : screens) {
        QWidget *w = &view;
        if (s != main) {
            others.push_back(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint));
            w = others.back().get();
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, Qt::black);
            w->setPalette(pal);
            w->setAutoFillBackground(true);
        }
        w->setScreen(s);
        w->setGeometry(s->geometry());
        w->show();
    }
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(16);
    QObject::connect(&frames, &QTimer::timeout, &view, [&view] { view.update(); });
    frames.start();
    int startFrames = 0;
    QElapsedTimer measured;
    QTimer::singleShot(1000, &view, [&] {
        startFrames = view.frames;
        measured.start();
        QTimer::singleShot(int(seconds * 1000), &view, [&] {
            const double s = measured.nsecsElapsed() / 1e9;
            const int n = view.frames - startFrames;
            std::printf("plain repaint: %d frames in %.2f s = %d per second\n", n, s, int(n / s));
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}
