// After a fast sphere sweep: the non-local minima that a skipped quadruple
// might still have set, computed again over exactly the quadruples they
// cover.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/kernel_set.hpp"
#include "engine/mergeable_records.hpp"
#include "engine/progress_meter.hpp"
#include "engine/pruning/quadruples_through.hpp"
#include "engine/sweep_outcome.hpp"
#include "varnholt/chain.hpp"

namespace varnholt::engine {

// A skipped quadruple is above the ceiling of each of its atoms, hence above
// the atom's final 12th memory radius: it would never have entered a memory
// list. A non-local minimum covers the quadruples after the last degenerate
// one through the atom; the skipped ones among them did not change it if
// they all lie above the minimum that came out. Where that is not shown, the
// minimum is computed again over exactly those quadruples (all of them
// non-degenerate), in sweep order, a batch of the kernel set's lanes at a
// time, leaving out those the rows kernel proves to reach the least radius
// found before them (or to lie above the sweep's own minimum). Returns
// false, changing nothing, when that would cost more than a quarter of the
// full sweep: the caller then sweeps again without pruning.
bool repairNonlocalMinima(const std::vector<Atom>& atoms, const std::vector<float>& skippedSince,
                          const std::vector<Quadruple>& lastDegenerate, RunningMinima<4>& nonlocal,
                          const KernelSet& kernels, int threads, SweepOutcome& out, ProgressMeter& meter);

}  // namespace varnholt::engine
