// The worker threads kept between parallel runs, and how a run hands its work to them.
#include "engine/worker_pool.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholt::engine {

namespace {

// Waking a sleeping thread costs tens of microseconds, on virtual
// machines over a hundred (measured: 110 to 190 microseconds for a run of
// eight tasks that do nothing), and an analysis of a small chain is a few
// milliseconds of several parallel runs with short serial steps between
// them. So a worker that finishes a task, and a caller waiting for the
// workers, first watch for a while before they sleep, as parallel runtimes
// do by default.
constexpr auto WATCH = std::chrono::microseconds(150);

// Watches `ready` until it holds or WATCH has passed; whether it held.
template <class Ready>
bool watch(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + WATCH;
    for (int turn = 0;; ++turn) {
        if (ready()) return true;
        if (turn % 64 == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
}

// One run's work and how many workers still do it; shared with them, so
// that it outlives the signal of the last one.
struct Job {
    const std::function<void()>* body = nullptr;
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<int> running{0};
    bool callerSleeps = false;  // under `lock`
};

struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::shared_ptr<Job> job;        // handed over, not yet taken (under `lock`)
    std::atomic<bool> posted{false}; // a job waits: seen without the lock while watching
    bool sleeping = false;           // waits on `wake` (under `lock`)
};

// The workers of one process. Never freed: idle workers wait in it until
// the process ends.
class Pool {
public:
    Pool(pid_t owner, Pool* abandoned) : owner(owner), abandoned(abandoned) {}
    const pid_t owner;
    Pool* const abandoned;  // a parent process's, kept reachable in a forked child

    // Up to `wanted` workers take the job: idle ones first, then new ones
    // as far as the system starts them.
    int hire(int wanted, const std::shared_ptr<Job>& job) {
        std::vector<Worker*> hired;
        hired.reserve(wanted);  // so that adding a started worker cannot fail
        {
            std::lock_guard<std::mutex> hold(lock_);
            while (static_cast<int>(hired.size()) < wanted && !idle_.empty()) {
                hired.push_back(idle_.back());
                idle_.pop_back();
            }
        }
        while (static_cast<int>(hired.size()) < wanted) {
            try {
                {
                    // Room for every worker in the idle list, so that its return cannot fail.
                    std::lock_guard<std::mutex> hold(lock_);
                    idle_.reserve(started_ + 1);
                }
                auto worker = std::make_unique<Worker>();
                std::thread([this, w = worker.get()] { serve(w); }).detach();
                hired.push_back(worker.release());
                std::lock_guard<std::mutex> hold(lock_);
                ++started_;
            } catch (const std::exception&) {
                break;  // a process limit (or no memory): the workers there are take it all
            }
        }
        job->running = static_cast<int>(hired.size());
        for (Worker* w : hired) {
            bool sleeping;
            {
                std::lock_guard<std::mutex> hold(w->lock);
                w->job = job;
                w->posted.store(true, std::memory_order_release);
                sleeping = w->sleeping;
            }
            if (sleeping) w->wake.notify_one();  // one still watching finds the job itself
        }
        return static_cast<int>(hired.size());
    }

private:
    void serve(Worker* w) {
        for (;;) {
            std::shared_ptr<Job> job;
            watch([w] { return w->posted.load(std::memory_order_acquire); });
            {
                // Marked sleeping under the lock the hirer takes to post,
                // so that a job posted after the watch wakes it.
                std::unique_lock<std::mutex> hold(w->lock);
                w->sleeping = true;
                w->wake.wait(hold, [w] { return w->job != nullptr; });
                w->sleeping = false;
                job = std::move(w->job);
                w->posted.store(false, std::memory_order_relaxed);
            }
            (*job->body)();
            // Idle again before the caller hears of it, so that its next
            // run finds this worker instead of starting another.
            {
                std::lock_guard<std::mutex> hold(lock_);
                idle_.push_back(w);
            }
            if (job->running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> hold(job->lock);
                if (job->callerSleeps) job->finished.notify_all();
            }
        }
    }

    std::mutex lock_;
    std::vector<Worker*> idle_;
    std::size_t started_ = 0;
};

std::atomic<Pool*> current{nullptr};

// The pool of this process: a forked child has none of its parent's
// threads, and its parent's locks may be held by threads that are gone, so
// it starts a pool of its own and leaves the old one untouched.
Pool& poolOfThisProcess() {
    const pid_t self = getpid();
    Pool* pool = current.load(std::memory_order_acquire);
    while (pool == nullptr || pool->owner != self) {
        Pool* fresh = new Pool(self, pool);
        if (current.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel)) return *fresh;
        delete fresh;  // another thread was first
    }
    return *pool;
}

}  // namespace

int runOnWorkers(int wanted, const std::function<void()>& body, bool callerToo, const std::function<void()>& waiting,
                 int tick) {
    auto job = std::make_shared<Job>();
    job->body = &body;
    const int hired = poolOfThisProcess().hire(wanted, job);
    if (callerToo) body();
    auto done = [&] { return job->running.load(std::memory_order_acquire) == 0; };
    if (watch(done)) return hired;
    std::unique_lock<std::mutex> hold(job->lock);
    job->callerSleeps = true;  // the last worker takes this lock to notify
    while (!job->finished.wait_for(hold, std::chrono::milliseconds(tick), done)) {
        hold.unlock();
        waiting();
        hold.lock();
    }
    return hired;
}

}  // namespace varnholt::engine
