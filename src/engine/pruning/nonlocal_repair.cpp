// The non-local minima that a fast sphere sweep computes again once it is
// done, where a skipped quadruple might have set them.
#include "engine/pruning/nonlocal_repair.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/memory_list.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/parallel.hpp"
#include "engine/pruning/quadruple_batches.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

bool repairNonlocalMinima(const std::vector<Atom>& atoms, const std::vector<float>& skippedSince,
                          const std::vector<Quadruple>& lastDegenerate, RunningMinima<4>& nonlocal,
                          const KernelSet& kernels, int threads, SweepOutcome& out, ProgressMeter& meter) {
    const int n = static_cast<int>(atoms.size());
    std::vector<int> suspects;
    std::vector<std::int64_t> counts;  // each suspect's quadruples, for the meter
    std::int64_t work = 0;
    for (int a = 1; a <= n; ++a) {
        const float skipped = skippedSince[a - 1], value = nonlocal.value[a - 1];
        if (std::isinf(skipped) || (value != 0.0f && skipped > value)) continue;
        suspects.push_back(a);
        counts.push_back(countThroughAfter(n, a, lastDegenerate[a - 1]));
        work += counts.back();
    }
    if (double(work) > double(combinationsOf(n, Fit::Spheres)) / 4) return false;
    out.repairedAtoms = static_cast<int>(suspects.size());
    out.repairedCombinations = work;
    meter.expect(work);
    const PaddedColumns columns(atoms);
    runParallel(
        threads, static_cast<int>(suspects.size()),
        [&](int s) {
            const int a = suspects[s];
            float& best = nonlocal.value[a - 1];
            std::int32_t* bestCombination = &nonlocal.combo[std::size_t(a - 1) * 4];
            best = 0.0f;
            std::fill_n(bestCombination, 4, 0);
            auto take = [&](const Quadruple& q, float R, bool) {
                analysis::offerMinimum<4>(best, bestCombination, R, q.data());
                return true;
            };
            QuadrupleBatches batches(columns.view(), kernels, take);
            quadruplesThroughAfter(n, a, lastDegenerate[a - 1], [&](const Quadruple& q) { batches.add(q); });
            batches.flush();
            meter.add(counts[s]);
        },
        meter);
    return true;
}

}  // namespace varnholt::engine
