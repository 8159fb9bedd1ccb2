// The fast engine: the sweep split by outer index over worker threads, the
// pieces merged in order, local radii and consecutive minima from a short
// sequential pass over the consecutive combinations. Its records equal the
// plain sweep's, bit for bit.
#pragma once
#include <cstdint>
#include <vector>

#include "curvature/circle_records.hpp"
#include "curvature/partial_records.hpp"
#include "curvature/sphere_records.hpp"
#include "structure/atoms.hpp"

namespace curvature {

struct ProblemTripleLine {
    std::int32_t i, j, k;
    float CROSSSQ;
};

struct SweepOutcome {
    HistogramPlan plan;  // how the histogram was counted
    // A non-degenerate radius of 0.0 or a NaN: the merge rules do not hold,
    // the caller must use the plain sweep instead.
    bool irregular = false;
    HistogramTally tally;
    bool keptOverflow = false;  // Bounded plan: too many radii kept
    std::vector<ProblemTripleLine> problems;  // in sweep order
    std::int64_t skipped = 0;        // combinations proven to change nothing but bin 200
    bool prunedSweepFailed = false;  // the skipped ones might have mattered: swept again in full
    int repairedAtoms = 0;           // non-local minima computed again after a pruned sweep
    std::int64_t repairedCombinations = 0;
};

// Spheres may skip quadruples proven to change nothing but the count of the
// last bin (`prune`); when the merged records cannot rule out that a skipped
// one mattered, the quadruples are swept again in full and prunedSweepFailed
// says so.
// THICKNESS = 0.0 (a first run): the histogram is counted against the bound
// of the thickness from the consecutive combinations (Bounded), or not at
// all when there is no bound. Otherwise it is counted exactly.
void circleSweepFast(const structure::AtomTable& atoms, CircleRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out);
void sphereSweepFast(const structure::AtomTable& atoms, SphereRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out, bool prune);

// The smallest non-empty consecutive minimum (circles) or local radius
// (spheres): every atom's global radius is at most its own, so their
// smallest, the thickness, is at most this. 0.0 when there is none.
float thicknessBound(const CircleRecords& rec);
float thicknessBound(const SphereRecords& rec);

}  // namespace curvature
