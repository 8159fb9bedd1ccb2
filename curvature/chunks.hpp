// Splitting a sweep by its outer index into pieces of about equal cost, and
// running the pieces on worker threads. Each piece fills its own partial
// records; the caller merges them in piece order.
#pragma once
#include <functional>
#include <vector>

namespace curvature {

struct Chunk {
    int first, last;  // outer index range, inclusive, 1-based
};

// `cost(i)` is the work of outer index i; about `pieces` chunks come back.
std::vector<Chunk> planChunks(int first, int last, const std::function<double(int)>& cost, int pieces);

// Runs task(0) .. task(count - 1) on up to `threads` threads, each task once.
// An exception in a task is rethrown here after all threads have stopped.
void runParallel(int threads, int count, const std::function<void(int)>& task);

}  // namespace curvature
