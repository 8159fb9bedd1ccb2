// The radii a first run kept aside, counted into the histogram once the thickness is known.
#include <algorithm>
#include <vector>

#include "engine/histogram_tally.hpp"
#include "engine/parallel.hpp"

namespace varnholt::engine {

void countKept(const KeptRadii& kept, float thickness, int threads, Histogram& histogram) {
    auto countBlocks = [&](std::size_t first, std::size_t end, Histogram& into) {
        for (std::size_t b = first; b < end; ++b) {
            const auto [data, size] = kept.block(b);
            for (std::size_t t = 0; t < size; ++t) ++into[histogramBin(data[t], thickness) - 1];
        }
    };
    // About a nanosecond and a half a radius: a part of fewer than 40,000
    // (60 microseconds) would not pay for its thread.
    constexpr std::size_t LEASTPERTHREAD = 40'000;
    const int parts = static_cast<int>(std::min<std::size_t>(std::max(threads, 1), kept.size() / LEASTPERTHREAD));
    if (parts <= 1) return countBlocks(0, kept.blockCount(), histogram);
    // Whole blocks, about the same number of radii to each part.
    std::vector<std::size_t> starts{0};
    std::size_t sum = 0;
    for (std::size_t b = 0; b < kept.blockCount(); ++b) {
        sum += kept.block(b).second;
        if (sum * parts >= kept.size() * starts.size() && b + 1 < kept.blockCount()) starts.push_back(b + 1);
    }
    starts.push_back(kept.blockCount());
    std::vector<Histogram> counts(starts.size() - 1, Histogram{});
    ProgressMeter quiet({});
    runParallel(threads, static_cast<int>(counts.size()),
                [&](int part) { countBlocks(starts[part], starts[part + 1], counts[part]); }, quiet);
    for (const Histogram& c : counts)
        for (int b = 0; b < HISTOGRAMBINS; ++b) histogram[b] += c[b];
}

}  // namespace varnholt::engine
