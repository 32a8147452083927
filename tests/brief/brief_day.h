#pragma once

// A day model on a fake clock over a temporary app folder, for the brief writer's tests.

#include "fake_calendar_bridge.h"
#include "fake_manual_clock.h"
#include "model/brain.h"
#include "platform/stores/memory_defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

// A local Berlin time (the tests' zone) as a UTC instant.
inline QDateTime berlinAt(int y, int mo, int d, int h, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone("Europe/Berlin")).toUTC();
}

struct BriefDay {
    // Monday, 14 December 2026, 10:00 in Berlin.
    explicit BriefDay(QDateTime start = berlinAt(2026, 12, 14, 10, 0)) : clock(start) {
        ding.now = [this] { return clock.now(); };
        ding.granted = true;
        ding.asked = true;
        defaults.setBool("setupDone", true);
        brain = std::make_unique<Brain>(defaults, dir.path(), clock, ding, 60.0, Cal(QTimeZone("Europe/Berlin")));
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray read(const QString &name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool has(const QString &name) const { return QFile::exists(path(name)); }

    QTemporaryDir dir;
    MemoryDefaults defaults;
    ManualClock clock;
    FakeCalendarBridge ding;
    std::unique_ptr<Brain> brain;
};
