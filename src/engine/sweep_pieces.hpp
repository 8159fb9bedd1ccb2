// What each piece of a fast sweep gathers over its share of the
// combinations, before the pieces are merged in sweep order.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/histogram_tally.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/mergeable_records.hpp"
#include "engine/pruning/quadruples_through.hpp"
#include "engine/sweep_outcome.hpp"

namespace varnholt::engine {

inline bool regular(float R) { return R > 0.0f; }  // false for 0.0 and NaN

// Whether a computed radius reaches a threshold from which it changes no
// record. An infinite threshold means none (an atom without a ceiling), so
// not even an infinite radius (an overflow) reaches it.
inline bool reaches(float R, float threshold) {
    return R >= threshold && threshold < std::numeric_limits<float>::infinity();
}

// What every piece of a sweep keeps for the combinations that have a radius:
// the memory lists and the histogram.
template <int WIDTH>
struct PieceRecords {
    MemoryLists<WIDTH> memory;
    HistogramTally tally;
    bool irregular = false;  // a radius the merge rules do not cover
    std::int64_t degenerate = 0;
    PieceRecords(int n, int m) : memory(n, m) {}

    void takeRadius(const HistogramPlan& plan, float R, const std::int32_t (&comb)[WIDTH],
                    std::atomic<std::int64_t>& keptTotal) {
        if (!regular(R)) irregular = true;
        if (plan.mode != HistogramPlan::None) tally.count(plan, R, keptTotal);
        for (int a : comb) memory.offer(a, R, comb);
    }

    void mergeLater(PieceRecords& later) {
        memory.mergeLater(later.memory);
        tally.mergeLater(later.tally);
        irregular = irregular || later.irregular;
        keptOverflow = keptOverflow || later.keptOverflow;
        degenerate += later.degenerate;
    }

    // Hands the merged memory lists and histogram to the records and the outcome.
    void handOver(std::vector<float>& memR, std::vector<std::int32_t>& memC, SweepOutcome& out) {
        memR = std::move(memory.radii);
        memC = std::move(memory.combos);
        out.tally = std::move(tally);
        out.keptOverflow = keptOverflow;
        out.irregular = irregular;
        out.degenerate = degenerate;
    }

    // Radii were turned away past the cap of kept radii: the histogram of
    // this sweep is incomplete for a thickness below its bound.
    bool keptOverflow = false;
};

// The running minimum a circle triple (i, j, k), i < j < k, offers its
// radius to: none for a consecutive one (its local radius is taken before
// the sweep), the separated one where no two of its atoms are neighbours,
// else the mixed one.
enum class CircleMinimum { NONE, SEPARATED, MIXED };
inline CircleMinimum circleMinimumOf(int i, int j, int k) {
    if (k - i == 2) return CircleMinimum::NONE;
    return j - i > 1 && k - j > 1 ? CircleMinimum::SEPARATED : CircleMinimum::MIXED;
}

struct CirclePiece : PieceRecords<3> {
    RunningMinima<3> separated, mixed;
    analysis::ProblemLog problems;
    CirclePiece(int n, int m) : PieceRecords<3>(n, m), separated(n), mixed(n) {}

    // Appends the piece of the next range of first atoms.
    void mergePieceLater(CirclePiece& later) {
        mergeLater(later);
        separated.mergeLater(later.separated);
        mixed.mergeLater(later.mixed);
        problems.appendLater(later.problems);
    }
};

struct SpherePiece : PieceRecords<4> {
    RunningMinima<4> nonlocal;
    std::int64_t pruned = 0;        // quadruples skipped
    std::int64_t skippedByBlock = 0;  // of them, skipped with a whole ball of last atoms
    // Per atom: the smallest lower bound of the skipped non-consecutive
    // quadruples through it since the last degenerate one (infinity: none;
    // a computed radius that reaches the skipping's limits counts as skipped),
    // and that degenerate quadruple (zeros: none in this piece).
    std::vector<float> skippedSince;
    std::vector<Quadruple> lastDegenerate;
    // Per atom: a quadruple through it had a computed radius of zero without
    // being degenerate. Its memory list then follows rules the merge does not
    // cover (a zero counts as an empty slot that the next radius takes,
    // whatever its size), so it is computed again once the sweep is done.
    std::vector<std::uint8_t> replayMemory;
    SpherePiece(int n, int m)
        : PieceRecords<4>(n, m), nonlocal(n), skippedSince(n + MAXLANES, std::numeric_limits<float>::infinity()),
          lastDegenerate(n, Quadruple{0, 0, 0, 0}), replayMemory(n, 0) {}

    // A non-degenerate quadruple whose radius came out zero (of either sign):
    // counted in the histogram as any radius, its atoms' memory lists left
    // to be computed again. (It empties their minima as a degenerate one.)
    void takeZero(const HistogramPlan& plan, float R, const std::int32_t (&comb)[4],
                  std::atomic<std::int64_t>& keptTotal) {
        if (plan.mode != HistogramPlan::None) tally.count(plan, R, keptTotal);
        for (int a : comb) replayMemory[a - 1] = 1;
    }

    // Appends the piece of the next range of first atoms.
    void mergePieceLater(SpherePiece& later) {
        mergeLater(later);
        mergeSkippedLater(later);
        nonlocal.mergeLater(later.nonlocal);
        pruned += later.pruned;
        skippedByBlock += later.skippedByBlock;
        for (std::size_t a = 0; a < replayMemory.size(); ++a) replayMemory[a] |= later.replayMemory[a];
    }

private:
    // Appends the later piece's skipped quadruples, after its own emptying.
    void mergeSkippedLater(const SpherePiece& later) {
        for (std::size_t a = 0; a < lastDegenerate.size(); ++a) {
            skippedSince[a] = later.nonlocal.emptied[a] ? later.skippedSince[a]
                                                        : std::min(skippedSince[a], later.skippedSince[a]);
            if (later.nonlocal.emptied[a]) lastDegenerate[a] = later.lastDegenerate[a];
        }
    }
};

}  // namespace varnholt::engine
