// Many coordinate sets of one chain (the frames of a trajectory): each analysed as analyse() would, the
// work divided by frames when a frame is small and within each frame when it is large.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "analysis_runs.hpp"
#include "engine/parallel.hpp"
#include "engine/progress_meter.hpp"

namespace varnholt {

namespace {

// A frame of at most this many combinations takes a thread of its own: about
// a tenth of a second on one core, so that a stop asked for between frames
// comes soon, while the threads never wait on one another within a frame.
constexpr std::int64_t FRAMEONATHREAD = 30'000'000;

Chain frameOf(const Chain& chain, const std::vector<std::array<float, 3>>& frames, std::size_t f) {
    Chain frame = chain;
    const std::size_t n = chain.atoms.size();
    for (std::size_t a = 0; a < n; ++a) frame.atoms[a].coords = frames[f * n + a];
    return frame;
}

}  // namespace

std::vector<Result> analyseFrames(const Chain& chain, const std::vector<std::array<float, 3>>& frames, Fit fit,
                                  const Options& options) {
    runs::checkLength(chain, fit);
    const std::size_t n = chain.atoms.size();
    if (frames.size() % n != 0)
        throw std::invalid_argument("the frames hold " + std::to_string(frames.size()) +
                                    " coordinates, not a whole number of frames of " + std::to_string(n) + " atoms");
    const std::size_t count = frames.size() / n;
    std::vector<Result> results(count);
    const std::int64_t combinations = combinationsOf(int(n), fit);
    const int threads = engine::workerThreads(options.threads);
    if (count > 1 && threads > 1 && combinations <= FRAMEONATHREAD) {
        engine::ProgressMeter meter(options.progress);
        meter.expect(combinations * std::int64_t(count));
        meter.report(true);  // the caller hears of the work at once, as it does between frames
        Options one = options;
        one.threads = 1;
        one.progress = nullptr;
        engine::runParallel(
            std::min<std::size_t>(threads, count), int(count),
            [&](int f) {
                results[f] = analyse(frameOf(chain, frames, f), fit, one);
                meter.add(combinations);
            },
            meter);
        meter.finish();
        return results;
    }
    // Frame after frame, each on every thread; the caller sees the share of all.
    // Between frames it hears of the work too, and may stop it there.
    for (std::size_t f = 0; f < count; ++f) {
        Options each = options;
        if (options.progress) {
            if (!options.progress(double(f) / double(count))) throw Cancelled();
            each.progress = [&, f](double share) { return options.progress((double(f) + share) / double(count)); };
        }
        results[f] = analyse(frameOf(chain, frames, f), fit, each);
    }
    return results;
}

}  // namespace varnholt
