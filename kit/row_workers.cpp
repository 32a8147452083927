#include "kit/row_workers.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>

namespace WFRows {
namespace {
constexpr int kIdleMs = 5000;  // a helper ends after this long without a band

struct Helpers {
    QThreadPool pool;
    int most = std::clamp(QThread::idealThreadCount(), 1, kMostWorkers) - 1;
    std::atomic<int> used{most};
    Helpers() {
        pool.setObjectName(QStringLiteral("WFRows"));
        pool.setMaxThreadCount(std::max(most, 1));
        pool.setExpiryTimeout(kIdleMs);
    }
};

Helpers &helpers() {
    static Helpers h;
    return h;
}

// One picture's bands, shared with helpers that may start after it is done (they then
// find no band left and never touch `fill`).
struct Job {
    Job(int bands, const std::function<void(int, int)> &fill) : bands(bands), fill(&fill) {}
    const int bands;
    const std::function<void(int, int)> *fill;
    std::atomic<int> next{0}, done{0};

    void work(int worker) {
        for (int band; (band = next.fetch_add(1)) < bands;) {
            (*fill)(band, worker);
            if (done.fetch_add(1) + 1 == bands) done.notify_one();
        }
    }
};
}  // namespace

void forBands(int bands, const std::function<void(int band, int worker)> &fill) {
    Helpers &h = helpers();
    const int n = std::min(h.used.load(), bands - 1);
    if (n <= 0) {
        for (int band = 0; band < bands; ++band) fill(band, 0);
        return;
    }
    const auto job = std::make_shared<Job>(bands, fill);
    for (int worker = 1; worker <= n; ++worker) h.pool.start([job, worker] { job->work(worker); });
    job->work(0);
    for (int done = job->done.load(); done < bands; done = job->done.load()) job->done.wait(done);
}

int setHelpers(int n) {
    Helpers &h = helpers();
    return h.used.exchange(std::clamp(n, 0, h.most));
}
}  // namespace WFRows
