// The wheel's frames, as the benchmark draws them, for comparing two builds: every frame
// of the idle emblem, a whole spin and the landing celebration, 1/60 s apart, live (over
// the break screens' backdrop, a few tile images made a frame) and bare (over clear, as
// snapshots are). Writes one line per frame (phase, frame, MD5 of its pixels) to
// OUTDIR/frames.txt and every 30th frame as OUTDIR/PHASE-FRAME.png; the same lines from
// two builds mean the same pictures.
// Usage: screens_wheel_frames OUTDIR [WxH]   (default 2560x1440)
#include "bench/screens/wheel_scene.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
using Phase = WheelScene::Phase;

// Draws every frame of one phase with a view of its own and writes its lines.
void framesOf(Phase phase, bool live, QSize size, const QDir &out, QFile &list) {
    WheelScene scene(phase, live, size);
    const char *names[] = {"idle", "spinning", "landing"};
    const QString name = QStringLiteral("%1-%2").arg(live ? "live" : "bare", names[int(phase)]);
    QImage frame = scene.image();
    for (int i = 0; i < int(scene.span * 60); ++i) {
        scene.at(qint64(i * 1000 / 60));
        frame.fill(Qt::black);
        scene.draw(frame);
        const QByteArray sum =
            QCryptographicHash::hash(QByteArrayView(frame.constBits(), frame.sizeInBytes()), QCryptographicHash::Md5);
        list.write(QStringLiteral("%1 %2 %3\n").arg(name).arg(i).arg(QString::fromLatin1(sum.toHex())).toUtf8());
        if (i % 30 == 0) frame.save(out.filePath(QStringLiteral("%1-%2.png").arg(name).arg(i)));
    }
}
}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screens_wheel_frames OUTDIR [WxH]\n");
        return 2;
    }
    QSize size(2560, 1440);
    if (argc > 2) {
        const QStringList wh = QString::fromLocal8Bit(argv[2]).split(u'x');
        if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (size.isEmpty()) {
        std::fprintf(stderr, "screens_wheel_frames: the size is WxH, such as 2560x1440\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "screens_wheel_frames: cannot make %s\n", argv[1]);
        return 1;
    }
    QFile list(out.filePath(QStringLiteral("frames.txt")));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "screens_wheel_frames: cannot write %s\n", qPrintable(list.fileName()));
        return 1;
    }
    for (const bool live : {true, false})
        for (const Phase phase : {Phase::idle, Phase::spinning, Phase::landing}) framesOf(phase, live, size, out, list);
    return 0;
}
