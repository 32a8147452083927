#pragma once
// A few threads of the view kit's own that fill rows of pixels beside the drawing thread
// (the wheel's rays over a whole screen). A picture's rows are split into bands; the
// drawing thread and the helpers take one band at a time until none is left, so the
// drawing thread waits only for bands a helper is still filling, never for a helper that
// has not started. The helpers are started on first use and end after a few idle seconds:
// nothing runs while nothing is drawn.

#include <functional>

namespace WFRows {
// The calling thread and the helpers: at most this many, and no more than the cores.
constexpr int kMostWorkers = 4;

// Calls fill(band, worker) once for every band in [0, bands) and returns when all are
// filled. `worker` (0 … kMostWorkers − 1) tells the threads apart, for scratch space of
// each; 0 is the calling thread.
void forBands(int bands, const std::function<void(int band, int worker)> &fill);
// How many helpers fill beside the drawing thread from now on (0: it fills alone), at
// most the default; returns the number before.
int setHelpers(int helpers);
}  // namespace WFRows
