/*
 * Splits an inclusive outer-index range into consecutive chunks of about equal summed cost, and
 * runs numbered tasks either inline or on threads that take task numbers from one shared atomic
 * counter.
 */
#include "curvature/chunks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace curvature {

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
        // A chunk closes once its running cost reaches total / pieces, and the last index closes
        // the final one: costs 3, 3, 3, 3 with 2 pieces give a target of 6 and chunks [1,2] and
        // [3,4].
        if (acc >= target || i == last) {
            chunks.push_back({start, i});
            start = i + 1;
            acc = 0.0;
        }
    }
    return chunks;
}

void runParallel(int threads, int count, const std::function<void(int)>& task) {
    threads = std::max(1, std::min(threads, count));
    if (threads == 1) {
        for (int t = 0; t < count; ++t) task(t);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto worker = [&] {
        for (int t = next++; t < count; t = next++) {
            try {
                task(t);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
                // Setting next to count makes every later fetch return at least count, so no new
                // task starts; only the first exception is kept.
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int w = 0; w < threads; ++w) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace curvature
