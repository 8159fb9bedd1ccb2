// Chunks of equal cost and the worker threads that run them.
#include "engine/parallel.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/worker_pool.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt {

int usableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace varnholt

namespace varnholt::engine {

std::vector<Chunk> planChunks(int first, int last, const std::function<double(int)>& cost, int pieces) {
    std::vector<Chunk> chunks;
    if (last < first) return chunks;
    double total = 0.0;
    for (int i = first; i <= last; ++i) total += cost(i);
    const double target = total / std::max(pieces, 1);
    double acc = 0.0;
    int start = first;
    for (int i = first; i <= last; ++i) {
        acc += cost(i);
        if (acc >= target || i == last) {
            chunks.push_back({start, i});
            start = i + 1;
            acc = 0.0;
        }
    }
    return chunks;
}

int workerThreads(int requested) { return requested > 0 ? requested : usableCores(); }

void runParallel(int threads, int count, const std::function<void(int)>& task, ProgressMeter& meter) {
    threads = std::max(1, std::min(threads, count));
    // On the calling thread alone: asked for one thread without progress,
    // or for a single task (a small sweep: a thread would cost more than
    // it), or none could be started (a process limit); it hands on
    // progress between tasks.
    auto inline_ = [&] {
        for (int t = 0; t < count && !meter.stopped(); ++t) {
            task(t);
            meter.report();
        }
        meter.throwIfStopped();
    };
    if (count == 1 || (threads == 1 && !meter.wanted())) return inline_();
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex lock;
    auto worker = [&] {
        for (int t = next++; t < count; t = next++) {
            if (meter.stopped()) break;
            try {
                task(t);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    // The workers the system gives take every task between them. Without
    // progress to report, the calling thread is one of them: it starts at
    // once, while the others wake.
    const bool callerToo = !meter.wanted();
    if (runOnWorkers(callerToo ? threads - 1 : threads, worker, callerToo, [&] { meter.report(); }, 20) == 0 &&
        !callerToo)
        return inline_();
    if (failure) std::rethrow_exception(failure);
    meter.throwIfStopped();
}

}  // namespace varnholt::engine
