// Counting the combinations done, from any thread, and passing the share done
// to the caller's progress callback, always from the thread that called the
// analysis; the callback's answer can stop the sweeps.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace varnholt::engine {

class ProgressMeter {
public:
    using Callback = std::function<bool(double)>;
    explicit ProgressMeter(const Callback& callback) : callback_(callback) {}
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    bool wanted() const { return static_cast<bool>(callback_); }
    // More work ahead (a sweep about to begin): the total grows.
    void expect(std::int64_t combinations) { total_ += combinations; }
    // Any thread.
    void add(std::int64_t combinations) { done_.fetch_add(combinations, std::memory_order_relaxed); }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // The calling thread: passes the share done to the callback, at most
    // every tenth of a second unless `now`; stops the work when it says so.
    void report(bool now = false);
    // The calling thread, when the sweeps are over: the callback sees 1.
    void finish();
    // Throws Cancelled once the callback has asked to stop.
    void throwIfStopped() const;

private:
    Callback callback_;
    std::int64_t total_ = 0;
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> stopped_{false};
    double shown_ = 0.0;
    std::chrono::steady_clock::time_point last_{};
};

// A worker's share of the counting: added to the meter in large steps, so
// that the threads do not contend for it.
class WorkTally {
public:
    explicit WorkTally(ProgressMeter& meter) : meter_(meter) {}
    ~WorkTally() { flush(); }
    WorkTally(const WorkTally&) = delete;
    WorkTally& operator=(const WorkTally&) = delete;
    void add(std::int64_t combinations) {
        pending_ += combinations;
        if (pending_ >= STEP) flush();
    }
    bool stopped() const { return meter_.stopped(); }

private:
    static constexpr std::int64_t STEP = 1 << 18;
    void flush() {
        meter_.add(pending_);
        pending_ = 0;
    }
    ProgressMeter& meter_;
    std::int64_t pending_ = 0;
};

}  // namespace varnholt::engine
