// The progress meter's hand-over to the callback.
#include "engine/progress_meter.hpp"

#include <algorithm>

#include "varnholt/analysis.hpp"

namespace varnholt::engine {

void ProgressMeter::report(bool now) {
    if (!callback_ || stopped()) return;
    const auto t = std::chrono::steady_clock::now();
    if (!now && t - last_ < std::chrono::milliseconds(100)) return;
    last_ = t;
    // For example, 30 of 120 combinations done gives 0.25. If the total then grows to 200 with 40
    // done, the share drops to 0.2, but shown_ stays at 0.25.
    const double share = total_ > 0 ? double(done_.load(std::memory_order_relaxed)) / double(total_) : 0.0;
    shown_ = std::max(shown_, std::min(share, 1.0));  // never backwards, also when the total grew
    // A false answer sets stopped_. After that, report and finish return without calling the
    // callback, and throwIfStopped throws Cancelled.
    if (!callback_(shown_)) stopped_.store(true, std::memory_order_relaxed);
}

void ProgressMeter::finish() {
    if (!callback_ || stopped()) return;
    shown_ = 1.0;
    if (!callback_(1.0)) stopped_.store(true, std::memory_order_relaxed);
}

void ProgressMeter::throwIfStopped() const {
    if (stopped()) throw Cancelled();
}

}  // namespace varnholt::engine
