// The fast engine: the sweep split by outer index over worker threads, the
// pieces merged in order, local radii and consecutive minima from a short
// sequential pass over the consecutive combinations. Its records equal those
// of the plain sweeps (analysis/plain_sweeps.hpp), bit for bit.
#pragma once
#include <vector>

#include "analysis/circle_records.hpp"
#include "analysis/sphere_records.hpp"
#include "engine/kernel_set.hpp"
#include "engine/progress_meter.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/sweep_outcome.hpp"
#include "engine/sweep_pieces.hpp"
#include "varnholt/chain.hpp"

namespace varnholt::engine {

using analysis::CircleRecords;
using analysis::SphereRecords;

// Spheres may skip quadruples proven to change nothing but the count of the
// last bin (`prune`); when the merged records cannot rule out that a skipped
// one mattered, the quadruples are swept again in full and prunedSweepRepeated
// says so.
// thickness = 0.0 (a first run): the histogram is counted against the bound
// of the thickness from the consecutive combinations (Bounded), or not at
// all when there is no bound. Otherwise it is counted exactly.
// The meter counts the combinations swept; Cancelled is thrown when its
// callback asks to stop.
// How a fast sweep runs: threads, kernels, pruning (spheres).
struct SweepSettings {
    int threads = 1;
    const KernelSet* kernels = nullptr;  // the fastest of the machine when none
    bool prune = true;
    std::size_t problemTriplesKept = Options().problemTriplesKept;  // circles: the first ones kept, all counted
    const KernelSet& kernelSet() const { return kernels ? *kernels : engine::kernelSet(""); }
};

void circleSweepFast(const std::vector<Atom>& atoms, CircleRecords& rec, float thickness,
                     const SweepSettings& settings, SweepOutcome& out, ProgressMeter& meter);
void sphereSweepFast(const std::vector<Atom>& atoms, SphereRecords& rec, float thickness,
                     const SweepSettings& settings, SweepOutcome& out, ProgressMeter& meter);

// The parts of those sweeps, for sweeps shared among processes: each takes
// the combinations whose first atom lies in its range into one piece, the
// pieces are merged in the order of their ranges, and the merged piece is
// handed to the records.
struct OuterRange {
    int first, last;  // first atoms, inclusive, 1-based
};

// The consecutive combinations into the records (local radii, consecutive
// minima), and how the histogram is counted: exactly against a thickness,
// or against the bound of it they give in a first run (thickness 0.0).
HistogramPlan prepareCircleSweep(const std::vector<Atom>& atoms, CircleRecords& rec, float thickness);
HistogramPlan prepareSphereSweep(const std::vector<Atom>& atoms, SphereRecords& rec, float thickness,
                                 const KernelSet& kernels = kernelSet(""));

// What a sphere sweep with these settings may skip (nothing without pruning).
SpherePruning spherePruningFor(const std::vector<Atom>& atoms, const HistogramPlan& plan, int memory,
                               const SweepSettings& settings);

// The ranges of first atoms of about equal cost, `count` of them (fewer
// when the chain is short), in order.
std::vector<OuterRange> shareRanges(int atoms, int width, int count);

CirclePiece circleShare(const std::vector<Atom>& atoms, int memory, const HistogramPlan& plan, OuterRange range,
                        const SweepSettings& settings, ProgressMeter& meter);
SpherePiece sphereShare(const std::vector<Atom>& atoms, int memory, const HistogramPlan& plan,
                        const SpherePruning& pruning, OuterRange range, const SweepSettings& settings,
                        ProgressMeter& meter);

void finishCircleSweep(CirclePiece& merged, CircleRecords& rec, SweepOutcome& out);
// False, leaving the records as they were, when the skipped quadruples of a
// pruned sweep might have mattered: the sweep must be repeated unpruned.
bool finishSphereSweep(const std::vector<Atom>& atoms, SpherePiece& merged, SphereRecords& rec,
                       const SpherePruning& pruning, const SweepSettings& settings, SweepOutcome& out,
                       ProgressMeter& meter);

// The smallest non-empty consecutive minimum (circles) or local radius
// (spheres): every atom's global radius is at most its own, so their
// smallest, the thickness, is at most this. 0.0 when there is none.
float thicknessBound(const CircleRecords& rec);
float thicknessBound(const SphereRecords& rec);

}  // namespace varnholt::engine
