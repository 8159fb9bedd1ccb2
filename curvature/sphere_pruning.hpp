// What a pruned sphere sweep may skip, and the repair of non-local minima
// after it.
#pragma once
#include <vector>

#include "curvature/fast_sweeps.hpp"
#include "curvature/nonlocal_repair.hpp"
#include "curvature/partial_records.hpp"
#include "curvature/sphere_bounds.hpp"
#include "structure/atoms.hpp"

namespace curvature::sweeps {

// What a quadruple must exceed to be skipped (see sphereSweepFast).
struct SpherePruning {
    bool enabled = false;
    float lastBinFrom = 0.0f;
    // Per atom, just above its ceiling: the 12th smallest radius among some
    // quadruples through it, so at least its final 12th memory radius.
    // Infinity where fewer than 12 such quadruples have a radius (then
    // nothing through the atom is skipped). Padded past the chain's end.
    std::vector<float> ceilingAbove;
    ChainLimits chain;
};

// Pruning for the sweep of this chain, or none (enabled false) where it
// cannot pay or cannot be proven.
SpherePruning planSpherePruning(const structure::AtomTable& atoms, const ChainColumns& chain, const HistogramPlan& plan,
                                int memory);

// After a pruned sweep. A skipped quadruple is above the ceiling of each of
// its atoms, hence above the atom's final 12th memory radius: it would never
// have entered a memory list. A non-local minimum covers the quadruples after
// the last degenerate one through the atom; the skipped ones among them did
// not change it if they all lie above the minimum that came out. Where that
// is not shown, the minimum is computed again over exactly those quadruples
// (all of them non-degenerate), in sweep order; when that would cost more
// than a quarter of the full sweep, the caller sweeps again without pruning.
bool repairNonlocalMinima(const structure::AtomTable& atoms, const std::vector<float>& skippedSince,
                          const std::vector<Quadruple>& lastDegenerate, RunningMinima<4>& nonlocal, int threads,
                          SweepOutcome& out);

}  // namespace curvature::sweeps
