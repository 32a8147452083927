// The draw on a large catalog and a full history: 200 activities (the starter
// activities repeated under new ids) and 45 days of 14 records a day.

#include "engine/draw.h"
#include "engine/starter.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

// Deterministic source: a benchmark that makes its own instance gets the same sequence on every
// run, beginning with 0.5 * 0.618... + 0.1234 = about 0.4324. Subtracting the floor keeps values
// in [0, 1).
class CountingRandom final : public RandomSource {
public:
    double unit() override {
        x_ = (x_ * 0.6180339887498949 + 0.1234);
        x_ -= std::floor(x_);
        return x_;
    }

private:
    double x_ = 0.5;
};

struct Setup {
    Cal cal{QTimeZone("Europe/Berlin")};
    Catalog catalog;
    QList<Done> history;
    QDateTime now;

    Setup() {
        // 14:40 in Berlin summer time, so 12:40 UTC.
        now = QDateTime(QDate(2024, 6, 12), QTime(14, 40), cal.zone()).toUTC();
        catalog = Engine::starterCatalog(now);
        // A separate copy, because the loop appends to the list it would otherwise be cycling
        // through.
        const QList<Activity> base = catalog.activities;
        for (int i = 0; catalog.activities.size() < 200; ++i) {
            Activity a = base[i % base.size()];
            // The first round of copies gets "-2", the next "-3", so repeats of one activity keep
            // distinct ids.
            a.id += QStringLiteral("-%1").arg(i / base.size() + 2);
            catalog.activities.append(a);
        }
        const QDateTime firstDay = cal.startOfDay(now).addDays(-44);
        for (int day = 0; day < 45; ++day) {
            for (int k = 0; k < 14; ++k) {
                // Day 0 takes indexes 0, 7, ... 91 and day 1 starts at 14; the modulo wraps the
                // walk around the catalog.
                const Activity &a = catalog.activities[(day * 14 + k * 7) % catalog.activities.size()];
                Done d{a.id, a.category,   firstDay.addDays(day).addSecs(8 * 3600 + k * 2400),
                       true, std::nullopt, std::nullopt,
                       20.0, std::nullopt};
                if (Engine::isRoom(a)) d.mess = 1 + k % 3;
                // On the last day k = 9 falls at 14:00 and is kept, k = 10 at 14:40 ends the loop:
                // 44 * 14 + 10 = 626 records.
                if (day == 44 && 8 * 3600 + k * 2400 > 14 * 3600) break;  // today only up to now
                history.append(d);
            }
        }
    }
};

const Setup &setup() {
    // Built once on the first call and then shared read-only; callers fetch it before their timed
    // loop, so building is not measured.
    static const Setup s;
    return s;
}

void BM_Draw(benchmark::State &state) {
    const Setup &s = setup();
    // Lives outside the loop, so the sequence runs on from one iteration to the next.
    CountingRandom rng;
    for (auto _ : state) {
        Draw d = Engine::draw(s.catalog, s.history, s.now, std::nullopt, false, {}, {}, rng, s.cal);
        benchmark::DoNotOptimize(d);
    }
    state.counters["history"] = double(s.history.size());
    state.counters["activities"] = double(s.catalog.activities.size());
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMicrosecond);

void BM_DrawReroll(benchmark::State &state) {
    const Setup &s = setup();
    CountingRandom rng;
    for (auto _ : state) {
        // Differs from BM_Draw only in the "walk" and true arguments, which makes the two times
        // comparable.
        Draw d = Engine::draw(s.catalog, s.history, s.now, QStringLiteral("walk"), true, {}, {}, rng, s.cal);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_DrawReroll)->Unit(benchmark::kMicrosecond);

// Building the day's view of the history alone.
void BM_DayView(benchmark::State &state) {
    const Setup &s = setup();
    for (auto _ : state) {
        Engine::DayView day = Engine::dayView(s.catalog, s.history, s.now, {}, {}, s.cal);
        benchmark::DoNotOptimize(day);
    }
}
BENCHMARK(BM_DayView)->Unit(benchmark::kMicrosecond);

// The hard filter alone: every activity of the catalog at level 0 on a prepared day.
void BM_EligibleAll(benchmark::State &state) {
    const Setup &s = setup();
    // Prepared once, outside the timing, so the loop pays only for the eligible() calls.
    const Engine::DayView day = Engine::dayView(s.catalog, s.history, s.now, {}, {}, s.cal);
    for (auto _ : state) {
        int n = 0;
        for (const Activity &a : day.offer) n += Engine::eligible(a, s.catalog, day, 0, false, s.cal);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_EligibleAll)->Unit(benchmark::kMicrosecond);

}  // namespace
