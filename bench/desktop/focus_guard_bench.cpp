// What the focus guard costs at each activation: reading and parsing a
// 200-entry allow list and walking it (the application is on none of it, so
// every entry is tried and it is hidden). Goal: under 1 ms.

#include "app/desktop/focus_guard.h"
#include "model/brain.h"
#include "platform/activation/memory_activation_source.h"
#include "platform/stores/memory_defaults.h"
#include "platform/defaults/safe_files.h"
#include "platform/opener/recording_opener.h"
#include "support/fake_ding_port.h"
#include "support/fake_manual_clock.h"
#include "support/fake_sounds.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void PoliceWithA200EntryList(benchmark::State &state) {
    QTemporaryDir dir;
    MemoryDefaults d;
    ManualClock clock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    FakeDingPort ding;
    Brain brain(d, dir.path(), clock, ding, 60.0);
    d.setBool("focusGuard", true);
    brain.setMorningDone(true);
    brain.setStage(Stage::working);
    QStringList entries;
    for (int i = 0; i < 200; ++i)
        entries << (i % 4 == 0 ? QStringLiteral("org.example.app%1.*").arg(i) : QStringLiteral("app-%1").arg(i));
    SafeFiles::writeAtomic(QDir(dir.path()).filePath(QStringLiteral("allowlist.json")),
                           QJsonDocument(QJsonArray::fromStringList(entries)).toJson());
    FakeSounds sounds;
    MemoryActivationSource source;
    RecordingOpener opener;
    DesktopFocusGuard guard({brain, clock, sounds, source, opener, 1, {}});
    Activation app;
    app.id = QStringLiteral("org.example.game");
    app.name = QStringLiteral("Game");
    app.pid = 100;
    app.regular = true;
    for (auto _ : state) {
        guard.police(app);
        source.hidden.clear();
        sounds.clear();
    }
}
BENCHMARK(PoliceWithA200EntryList)->Unit(benchmark::kMicrosecond);
