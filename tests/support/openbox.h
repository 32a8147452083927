#pragma once
// A real window manager on the test's private X server (run_under_xvfb.sh),
// taken down with the object. Openbox runs its start-up command once it
// manages windows: start() returns when it does, or false after ten seconds.
// Given a configuration (rc.xml's text), it reads that one and no other.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

struct Openbox {
    QTemporaryDir dir;
    QProcess wm;

    bool start(const QByteArray &config = {}) {
        const QString ready = dir.filePath(QStringLiteral("ready"));
        QStringList args{"--sm-disable", "--startup", "touch " + ready};
        if (!config.isEmpty()) {
            QFile rc(dir.filePath(QStringLiteral("rc.xml")));
            if (!rc.open(QIODevice::WriteOnly) || rc.write(config) != config.size()) return false;
            args << "--config-file" << rc.fileName();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.path());
            wm.setProcessEnvironment(env);
        }
        wm.start(QStringLiteral("openbox"), args);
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
