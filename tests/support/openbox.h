#pragma once
// A real window manager on the test's private X server (run_under_xvfb.sh),
// taken down with the object. Openbox runs its start-up command once it
// manages windows: start() returns when it does, or false after ten seconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

struct Openbox {
    QTemporaryDir dir;
    QProcess wm;

    bool start() {
        const QString ready = dir.filePath(QStringLiteral("ready"));
        wm.start(QStringLiteral("openbox"), {"--sm-disable", "--startup", "touch " + ready});
        if (!wm.waitForStarted()) return false;
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(ready) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFile::exists(ready);
    }
    ~Openbox() {
        if (wm.state() == QProcess::NotRunning) return;
        wm.terminate();
        wm.waitForFinished();
    }
};
