// How a sweep counts its radii into the histogram: exactly, or against an
// upper bound of the thickness while the thickness is not yet known, keeping
// aside the radii that bound does not place for good. Counts of pieces add.
#pragma once
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/histogram_bin.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

using analysis::histogramBin;

// The plan of one sweep.
struct HistogramPlan {
    enum Mode { None, Exact, Bounded } mode = None;
    HistogramPlan() = default;
    HistogramPlan(Mode m, float t) : mode(m), thickness(t), lastBinFrom(firstOfLastBin(t)) {}
    // Exact: the thickness. Bounded: an upper bound of the thickness; the
    // bin formula only grows as the thickness shrinks, so a radius in bin
    // 200 for the bound is in bin 200 for the thickness, and only the other
    // radii need keeping until the thickness is known.
    float thickness = 0.0f;
    // The bin formula never decreases with the radius (each of its steps is
    // correctly rounded), so every radius from this one on is in bin 200.
    float lastBinFrom = 0.0f;

    static float firstOfLastBin(float t) {
        std::uint32_t lo = 0, hi = 0x7f800000u;  // +0.0 .. +infinity, ordered as their bits
        while (lo < hi) {
            std::uint32_t mid = lo + (hi - lo) / 2;
            if (histogramBin(std::bit_cast<float>(mid), t) == 200)
                hi = mid;
            else
                lo = mid + 1;
        }
        float first = std::bit_cast<float>(lo);
        // No radius reaches bin 200 (a thickness that is not a positive
        // number): NaN makes every comparison fail, and each radius is binned.
        return histogramBin(first, t) == 200 ? first : std::numeric_limits<float>::quiet_NaN();
    }
};

// Kept radii are capped; past the cap the histogram needs a sweep of its own.
inline constexpr std::int64_t KEPTRADIICAP = 64 * 1024 * 1024;

struct HistogramTally {
    Histogram counts{};
    std::vector<float> kept;

    void count(const HistogramPlan& plan, float R, std::atomic<std::int64_t>& keptTotal) {
        if (R >= plan.lastBinFrom) {
            ++counts[199];
            return;
        }
        int bin = histogramBin(R, plan.thickness);
        if (plan.mode == HistogramPlan::Exact || bin == 200) {
            ++counts[bin - 1];
        } else if (keptTotal.load(std::memory_order_relaxed) <= KEPTRADIICAP) {
            kept.push_back(R);
            if ((kept.size() & 4095) == 0) keptTotal.fetch_add(4096, std::memory_order_relaxed);
        }
    }

    void mergeLater(HistogramTally& later) {
        for (int b = 0; b < 200; ++b) counts[b] += later.counts[b];
        kept.insert(kept.end(), later.kept.begin(), later.kept.end());
        std::vector<float>().swap(later.kept);
    }
};

}  // namespace varnholt::engine
