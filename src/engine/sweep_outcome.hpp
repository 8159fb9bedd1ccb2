// What a fast sweep reports besides the records it fills.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/problem_log.hpp"
#include "engine/histogram_tally.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

struct SweepOutcome {
    HistogramPlan plan;  // how the histogram was counted
    // A non-degenerate radius the merge rules do not cover (a NaN, or a
    // circle radius of 0.0; the sphere sweep computes the memory lists a zero
    // touched again itself): the caller must use the plain sweep instead.
    bool irregular = false;
    HistogramTally tally;
    bool keptOverflow = false;  // Bounded plan: too many radii kept
    analysis::ProblemLog problems;  // in sweep order
    std::int64_t degenerate = 0;
    std::int64_t skipped = 0;        // combinations proven to change nothing but bin 200
    std::int64_t skippedByBlock = 0;   // of them, proven with a whole ball of last atoms at once
    bool prunedSweepRepeated = false;  // the skipped ones might have mattered: swept again in full
    int repairedAtoms = 0;           // non-local minima computed again after a pruned sweep
    std::int64_t repairedCombinations = 0;
};

}  // namespace varnholt::engine
