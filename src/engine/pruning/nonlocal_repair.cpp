// The non-local minima that a fast sphere sweep computes again once it is
// done, where a skipped quadruple might have set them.
#include "engine/pruning/nonlocal_repair.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/memory_list.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/parallel.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/pruning/quadruple_batches.hpp"
#include "engine/pruning/row_proofs.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// The non-local minimum of atom a over its non-consecutive quadruples after
// `after`, in sweep order. The rows kernel first decides whole runs of rows
// against the least radius yet: in sweep order, a radius that reaches it
// never replaces it (the first of equal radii stays). Before any radius,
// the sweep's own minimum bounds the result, as the radius of one of these
// quadruples; only radii strictly below it can matter.
void repairOne(const ChainColumns& chain, int n, int a, const Quadruple& after, RunningMinima<4>& nonlocal,
               const KernelSet& kernels, const SpherePruning& proofs) {
    float& best = nonlocal.value[a - 1];
    std::int32_t* bestCombination = &nonlocal.combo[std::size_t(a - 1) * 4];
    const float below = best != 0.0f ? std::nextafter(best, INF) : INF;
    best = 0.0f;
    std::fill_n(bestCombination, 4, 0);
    auto take = [&](const Quadruple& q, float R, bool) {
        analysis::offerMinimum<4>(best, bestCombination, R, q.data());
        return true;
    };
    QuadrupleBatches batches(chain, kernels, take);
    auto offer = [&](const QuadrupleRow& row, int t) {
        const Quadruple q = row.at(t);
        return q[3] - q[0] == 3 || batches.add(q);
    };
    RowsThroughAfter through(n, a, after);
    RowProofs proven(chain, kernels, proofs, 1.0f);
    std::vector<QuadrupleRow> rows;
    constexpr std::size_t ROWS = 256;       // rows enumerated at a time
    constexpr std::int64_t ROOM = 1 << 14;  // last atoms one call of the rows kernel may leave
    for (bool more = true; more;) {
        rows.clear();
        QuadrupleRow row;
        while (rows.size() < ROWS && (more = through.next(row))) rows.push_back(row);
        for (std::size_t r = 0; r < rows.size();) {
            const float bound = std::min(best != 0.0f ? best : INF, below);
            if (proofs.enabled && bound < INF) {
                proven.setBound(bound);
                const RowProofs::Run run = proven.runFrom(rows, r, ROOM);
                proven.decide(rows, run, offer);
                r = run.end;
                continue;
            }
            for (int t = rows[r].from; t <= rows[r].to; ++t) offer(rows[r], t);
            ++r;
        }
    }
    batches.flush();
}

}  // namespace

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
    const ChainColumns chain = columns.view();
    const SpherePruning proofs = planOneThreshold(chain, n, kernels.lanes, &kernels, threads);
    runParallel(
        threads, static_cast<int>(suspects.size()),
        [&](int s) {
            repairOne(chain, n, suspects[s], lastDegenerate[suspects[s] - 1], nonlocal, kernels, proofs);
            meter.add(counts[s]);
        },
        meter);
    return true;
}

}  // namespace varnholt::engine
