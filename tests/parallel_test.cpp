// Parallel runs on the worker threads kept between them: every task once,
// failures handed back, runs inside runs, and a forked child that has none
// of its parent's threads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/parallel.hpp"

using varnholt::engine::ProgressMeter;
using varnholt::engine::runParallel;

namespace {

// Each of `count` tasks run once on 8 threads, `rounds` times over.
bool eachTaskOnce(int count, int rounds) {
    ProgressMeter meter(nullptr);
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::atomic<int>> runs(count);
        runParallel(8, count, [&](int t) { ++runs[t]; }, meter);
        for (const std::atomic<int>& n : runs)
            if (n != 1) return false;
    }
    return true;
}

}  // namespace

TEST(Parallel, RunsOneAfterAnotherAndSideBySideRunEachTaskOnce) {
    EXPECT_TRUE(eachTaskOnce(37, 200));
    std::vector<std::thread> callers;
    std::atomic<int> failed{0};
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            if (!eachTaskOnce(13, 100)) ++failed;
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(failed, 0);
}

TEST(Parallel, RunsInsideRunsAndFailuresComeBack) {
    ProgressMeter meter(nullptr);
    std::atomic<int> inner{0};
    // Every worker busy with an outer task while the inner runs ask for more.
    runParallel(8, 8, [&](int) { runParallel(8, 8, [&](int) { ++inner; }, meter); }, meter);
    EXPECT_EQ(inner, 64);
    for (int r = 0; r < 3; ++r)
        EXPECT_THROW(runParallel(8, 50, [](int t) { if (t == 17) throw std::runtime_error("task 17"); }, meter),
                     std::runtime_error);
    EXPECT_TRUE(eachTaskOnce(8, 1));  // the workers are idle again afterwards
}

TEST(Parallel, AForkedChildRunsOnThreadsOfItsOwn) {
    ASSERT_TRUE(eachTaskOnce(16, 1));  // the parent now has idle workers
    const pid_t child = fork();
    if (child == 0) _exit(eachTaskOnce(16, 20) ? 0 : 1);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            FAIL() << "the forked child hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
