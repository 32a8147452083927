// The wheel's frames, as the benchmark draws them, for comparing two builds: every frame
// of the idle emblem, a whole spin and the landing celebration, 1/60 s apart, live (over
// the break screens' backdrop, a few tile images made a frame) and bare (over clear, as
// snapshots are). Writes one line per frame (phase, frame, MD5 of its pixels) to
// OUTDIR/frames.txt and every 30th frame as OUTDIR/PHASE-FRAME.png; the same lines from
// two builds mean the same pictures.
// Usage: screens_wheel_frames OUTDIR [WxH]   (default 2560x1440)
#include "kit/theme.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"
#include "screens/spin_view.h"
#include "tests/support/fake_app_actions.h"
#include "tests/support/fake_ding_port.h"
#include "tests/support/fake_manual_clock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {
enum class Phase { idle, spinning, landing };

// Draws every frame of one phase with a view of its own and writes its lines.
void framesOf(Phase phase, bool live, QSize size, const QDir &out, QFile &list) {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock(QDateTime(QDate(2026, 3, 11), QTime(10, 0), Qt::UTC));
    FakeDingPort ding;
    Brain b(defaults, dir.path(), clock, ding, 60.0);
    FakeAppActions actions(&b);
    SpinView view(b, actions, clock, {});
    if (live) view.setBackdrop(WFBackdrop(WFTheme::canvas, WFTheme::mint));
    view.resize(size);
    const QList<Activity> reel = b.catalog().activities.mid(0, 14);
    const QDateTime start = clock.now();
    b.setStage(Stage::choosing);
    b.setReel(reel);
    double span = 1;
    if (phase == Phase::spinning) {
        b.setReelAnim(Brain::ReelAnim{0, 3.0 * reel.size() + 4, start, 4.0});
        b.setSpinning(true);
        span = 4.0;
    } else if (phase == Phase::landing) {
        b.setReelPos(3.0 * reel.size() + 4);
        b.setAct(reel[4]);
        b.setLandedAt(start);
        b.setCelebrating(true);
        span = 2.8;
    }
    const char *names[] = {"idle", "spinning", "landing"};
    const QString name = QStringLiteral("%1-%2").arg(live ? "live" : "bare", names[int(phase)]);
    QImage frame(size, live ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < int(span * 60); ++i) {
        clock.set(start.addMSecs(qint64(i * 1000 / 60)));
        frame.fill(Qt::black);
        QPainter p(&frame);
        view.render(p, size, clock.now(), live ? std::optional<int>(SpinView::kTilesMadePerFrame) : std::nullopt);
        p.end();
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
