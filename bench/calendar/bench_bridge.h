#pragma once

#include "bench_fixture.h"
#include "calendar/ding.h"
#include "fake_manual_clock.h"
#include "fake_notifier.h"
#include "fake_scheduler.h"
#include "platform/stores/memory_defaults.h"
#include "platform/stores/vdir_store.h"

// The calendar bridge over the vdir folders under `root` (watched for changes
// or not), on a clock of its own at `now`, the user's address
// "me@example.org"; access is asked for in the making and answered from the
// event loop.
struct BenchBridge {
    ManualClock clock;
    FakeScheduler scheduler{clock};
    FakeNotifier notifier;
    MemoryDefaults prefs;
    VdirCalStore store;
    Ding ding{store, prefs, clock, scheduler, notifier};
    BenchBridge(const QString &root, bool watched, const QDateTime &now = kBenchNow)
        : clock(now),
          store(VdirConfig{{VdirRoot{root, watched}}, {"me@example.org"}, {}, [this] { return clock.now(); }}) {
        ding.requestCalendar();
    }
};
