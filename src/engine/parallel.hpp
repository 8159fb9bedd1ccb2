// Splitting a sweep by its outer index into pieces of about equal cost, and
// running the pieces on worker threads. Each piece fills its own partial
// records; the caller merges them in piece order.
#pragma once
#include <functional>
#include <vector>

#include "engine/progress_meter.hpp"

namespace varnholt::engine {

struct Chunk {
    int first, last;  // outer index range, inclusive, 1-based
};

// `cost(i)` is the work of outer index i; about `pieces` chunks come back.
std::vector<Chunk> planChunks(int first, int last, const std::function<double(int)>& cost, int pieces);

// Runs task(0) .. task(count - 1) on up to `threads` threads, each task once.
// Meanwhile the calling thread hands progress to the meter's callback, or,
// where there is none, runs tasks as one of the threads. An
// exception in a task is rethrown here after all threads have stopped, and
// Cancelled when the callback asked to stop (tasks should watch
// meter.stopped() and return early).
void runParallel(int threads, int count, const std::function<void(int)>& task, ProgressMeter& meter);

// The number of worker threads for a request: 0 means one per core.
int workerThreads(int requested);

}  // namespace varnholt::engine
