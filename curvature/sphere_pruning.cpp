/*
 * Plans what a pruned sphere sweep may skip, and afterwards repairs the non-local minima those
 * skips could have changed. planSpherePruning gives each atom a ceiling taken only from quadruples
 * of nearby atoms, and the sweep compares quadruples against ceilingAbove. After the sweep,
 * repairNonlocalMinima takes each atom's skipped bound and its last degenerate quadruple. It
 * recomputes only the doubtful minima, or returns false so the caller sweeps again in full.
 */
#include "curvature/sphere_pruning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curvature/chunks.hpp"
#include "curvature/sphere_radius.hpp"

namespace curvature::sweeps {

namespace {

// Chains shorter than this are swept in full: there is little to skip.
constexpr int FEWESTFORPRUNING = 40;
// Every atom's candidates for a ceiling: quadruples with three atoms from
// this many positions on either side of it.
constexpr int CEILINGWINDOW = 6;

}  // namespace

SpherePruning planSpherePruning(const structure::AtomTable& atoms, const ChainColumns& chain, const HistogramPlan& plan,
                                int memory) {
    SpherePruning p;
    const int n = static_cast<int>(atoms.size());
    const ChainLimits limits = chainLimits(chain, n);
    // Pruning is declined with no histogram, a chain of under 40 atoms, a memory other than
    // MAXMEMORY, a lastBinFrom that is not positive (NaN included), or chain limits that cannot be
    // certified.
    if (plan.mode == HistogramPlan::None || n < FEWESTFORPRUNING || memory != MAXMEMORY ||
        !(plan.lastBinFrom > 0.0f) || !limits.certifiable)
        return p;
    p.enabled = true;
    p.chain = limits;
    p.lastBinFrom = plan.lastBinFrom;
    const float inf = std::numeric_limits<float>::infinity();
    // The RADIUSLANES padding is infinite, so batches that read past the last atom skip nothing
    // there.
    p.ceilingAbove.assign(n + RADIUSLANES, inf);  // whole batches read past the end
    for (int x = 1; x <= n; ++x) {
        std::vector<int> near;
        // Up to six neighbours on each side, clipped at the ends: atom 1 gets 2..7, which is
        // C(6,3) = 20 quadruples; an interior atom gets 12, which is C(12,3) = 220.
        for (int y = std::max(1, x - CEILINGWINDOW); y <= std::min(n, x + CEILINGWINDOW); ++y)
            if (y != x) near.push_back(y);
        std::vector<float> radii;
        for (std::size_t a = 0; a < near.size(); ++a)
            for (std::size_t b = a + 1; b < near.size(); ++b)
                for (std::size_t c = b + 1; c < near.size(); ++c) {
                    int q[4] = {x, near[a], near[b], near[c]};
                    // Ascending positions are the lexicographic order in which quadruples are
                    // offered, so the float radius matches the one computed for that quadruple in
                    // the sweep.
                    std::sort(q, q + 4);
                    SphereRadius s = sphereRadius(atoms[q[0] - 1].COORDS, atoms[q[1] - 1].COORDS,
                                                  atoms[q[2] - 1].COORDS, atoms[q[3] - 1].COORDS);
                    if (!s.degenerate && s.R > 0.0f) radii.push_back(s.R);
                }
        // The final memory list holds the smallest radii over all quadruples, these included, so
        // the memory-th smallest here bounds the atom's final memory-th radius from above.
        if (static_cast<int>(radii.size()) >= memory) {
            std::nth_element(radii.begin(), radii.begin() + (memory - 1), radii.end());
            // nextafter puts the ceiling strictly above that radius, so a quadruple equal to it is
            // never skipped.
            p.ceilingAbove[x - 1] = std::nextafter(radii[memory - 1], inf);
        }
    }
    return p;
}

bool repairNonlocalMinima(const structure::AtomTable& atoms, const std::vector<float>& skippedSince,
                          const std::vector<Quadruple>& lastDegenerate, RunningMinima<4>& nonlocal, int threads,
                          SweepOutcome& out) {
    const int n = static_cast<int>(atoms.size());
    std::vector<int> suspects;
    std::int64_t work = 0;
    for (int a = 1; a <= n; ++a) {
        const float skipped = skippedSince[a - 1], value = nonlocal.value[a - 1];
        // An atom is left alone when nothing was skipped (infinity) or every skip lay above a
        // non-empty minimum; with an empty minimum (0.0), any skip makes the atom a suspect.
        if (std::isinf(skipped) || (value != 0.0f && skipped > value)) continue;
        suspects.push_back(a);
        work += countThroughAfter(n, a, lastDegenerate[a - 1]);
    }
    // This is C(n,4): for n = 40 it is 91390, so a repair of up to 22847 combinations is allowed.
    const double total = double(n) * (n - 1) * (n - 2) * (n - 3) / 24.0;
    // Returning here leaves the records untouched for the caller's unpruned sweep.
    if (double(work) > total / 4) return false;
    out.repairedAtoms = static_cast<int>(suspects.size());
    out.repairedCombinations = work;
    // Suspects are distinct atoms and each writes only its own value and combination slots.
    runParallel(threads, static_cast<int>(suspects.size()), [&](int s) {
        const int a = suspects[s];
        float& best = nonlocal.value[a - 1];
        std::int32_t* bestCombination = &nonlocal.combo[static_cast<std::size_t>(a - 1) * 4];
        // The minimum is reset to empty, then rebuilt over the quadruples after the last
        // degenerate one.
        best = 0.0f;
        std::fill_n(bestCombination, 4, 0);
        quadruplesThroughAfter(n, a, lastDegenerate[a - 1], [&](const Quadruple& q) {
            const float R = sphereRadius(atoms[q[0] - 1].COORDS, atoms[q[1] - 1].COORDS, atoms[q[2] - 1].COORDS,
                                         atoms[q[3] - 1].COORDS).R;
            offerMinimum<4>(best, bestCombination, R, q.data());
        });
    });
    return true;
}

}  // namespace curvature::sweeps
