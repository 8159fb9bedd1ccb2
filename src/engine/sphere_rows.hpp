// The rows of a sphere sweep, computed a batch of lanes at a time and taken
// into the piece's records strictly in sweep order.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/histogram_tally.hpp"
#include "engine/kernel_set.hpp"
#include "engine/pruning/certificates.hpp"
#include "engine/sweep_pieces.hpp"

namespace varnholt::engine {

// The rows (i, j, k, .) of a sweep in order, with the quadruples that were
// not skipped computed a batch at a time, across rows: a row's results are taken
// into the piece only when all of them are in, and rows are taken strictly in
// sweep order, so every record sees the same sequence as in a plain sweep.
class SphereRows {
public:
    // Consecutive pruned rows (i, j, kFirst..kLast, .) of one pair, whose
    // floors its own gives with their third atoms' ceilings (rowFloor).
    struct PrunedRows {
        int i, j, kFirst, kLast;
        float ofPair;
    };

    struct Row {
        int i = 0, j = 0, k = 0;
        bool pruned = false;
        float floor = 0.0f;                // pruned: what every skipped quadruple's radius reaches
        std::vector<std::int32_t> lasts;   // the quadruples to compute, by last atom
        std::vector<float> R;
        std::vector<std::int32_t> degenerate;
        std::size_t received = 0;
        bool closed = false;
        std::vector<PrunedRows> trailing;  // pruned rows with nothing to compute, taken right after this one
    };

    // For pruned rows: per position p (at p - 1) just above its atom's
    // ceiling, and the least of those from p on. The rows' slots are the
    // caller's, kept from piece to piece with the room their lists took.
    SphereRows(int n, ChainColumns chain, const KernelSet& kernels, const HistogramPlan& plan, SpherePiece& piece,
               std::atomic<std::int64_t>& keptTotal, const float* ceilingAbove, const float* leastCeilingFrom,
               std::vector<Row>& slots)
        : n_(n), chain_(chain), kernels_(kernels), plan_(plan), piece_(piece), keptTotal_(keptTotal),
          ceilingAbove_(ceilingAbove), leastCeilingFrom_(leastCeilingFrom), slots_(slots),
          lastBinKnown_(plan.mode != HistogramPlan::None && plan.lastBinFrom > 0.0f) {
        // Room for the longest row at once: grown one doubling at a time,
        // the lists of a small chain's rows cost more than its sweep.
        slots_.resize(RING);
        for (Row& row : slots_)
            if (row.lasts.capacity() < std::size_t(n)) row.lasts.reserve(n), row.R.reserve(n), row.degenerate.reserve(n);
    }

    // The next row (pruned: each quadruple (i, j, k, l) not computed is
    // skipped, with a radius of at least max(floor, the ceiling of l)); with
    // no free slot, the batch in hand is computed first and every row before
    // it taken.
    Row& open(int i, int j, int k, bool pruned, float floor) {
        if (used_ == RING) {
            computeBatch();
            takeCompleteRows();
        }
        Row& row = slots_[(head_ + used_) % RING];
        ++used_;
        row.i = i, row.j = j, row.k = k, row.pruned = pruned, row.floor = floor;
        row.lasts.clear(), row.R.clear(), row.degenerate.clear();
        row.received = 0, row.closed = false;
        row.trailing.clear();
        return row;
    }

    // Pruned rows with nothing to compute: most rows are, and they need no
    // slot. Taken at once when no row waits, else right after the last row
    // opened.
    void skipRows(const PrunedRows& rows) {
        if (used_ == 0)
            takeEmpty(rows);
        else
            slots_[(head_ + used_ - 1) % RING].trailing.push_back(rows);
    }

    void compute(Row& row, int l) {
        const int slot = static_cast<int>(&row - slots_.data());
        batch_.atom[0][count_] = row.i, batch_.atom[1][count_] = row.j, batch_.atom[2][count_] = row.k;
        batch_.atom[3][count_] = l;
        batchSlot_[count_] = slot, batchIndex_[count_] = static_cast<int>(row.lasts.size());
        row.lasts.push_back(l), row.R.push_back(0.0f), row.degenerate.push_back(0);
        if (++count_ == kernels_.lanes) computeBatch();
    }

    void close(Row& row) {
        row.closed = true;
        takeCompleteRows();
    }

    void finish() {
        computeBatch();
        takeCompleteRows();
        lowerPending();
    }

private:
    static constexpr int RING = 32;
    static float inf() { return std::numeric_limits<float>::infinity(); }

    void computeBatch() {
        if (count_ == 0) return;
        float R[MAXLANES];
        std::int32_t degenerate[MAXLANES];
        kernels_.sphereRadii(chain_, batch_, count_, R, degenerate);
        for (int t = 0; t < count_; ++t) {
            Row& row = slots_[batchSlot_[t]];
            row.R[batchIndex_[t]] = R[t], row.degenerate[batchIndex_[t]] = degenerate[t];
            ++row.received;
        }
        count_ = 0;
    }

    void takeCompleteRows() {
        while (used_ > 0 && slots_[head_].closed && slots_[head_].received == slots_[head_].lasts.size()) {
            take(slots_[head_]);
            head_ = (head_ + 1) % RING;
            --used_;
        }
    }

    // A degenerate quadruple empties the non-local minima of its atoms; the
    // row's skipped quadruples count for their last atoms first, and for A,
    // B and C at the row's end, then only those after its last degenerate one.
    // Each last atom's bound, max(floor, its ceiling), is taken whether its
    // quadruple was skipped or not: a lower bound may only be lower, and one
    // pass over the row costs less than keeping the skipped ones apart.
    // The last atoms' bounds wait for the run of rows they belong to (see
    // lowerPending), until a degenerate quadruple empties a minimum.
    void take(Row& row) {
        std::vector<float>& since = piece_.skippedSince;
        if (row.pruned) lowerLater(row.k, row.floor);
        int lastDegenerateLast = 0;
        float firstThreeFrom = unchangedFromFirstThree(row);
        for (std::size_t t = 0; t < row.lasts.size(); ++t) {
            const int l = row.lasts[t];
            const float R = row.R[t];
            const bool degenerate = row.degenerate[t] != 0;
            // A radius the certificates could not prove but that reaches the
            // row's floor and the last atom's ceiling changes no more than a
            // skipped quadruple: bin 200, and the bounds already taken.
            if (row.pruned && !degenerate && reaches(R, std::max(row.floor, ceilingAbove_[l - 1]))) {
                ++piece_.tally.counts[LASTBIN - 1];
                continue;
            }
            // In a row not pruned, most radii change nothing but the last
            // bin's count. (What a pruned row computes seldom does: the
            // certificates leave the small radii.) A and B and C's part is
            // tested first: it is the row's own, and most small radii fail it.
            if (!row.pruned && R >= firstThreeFrom && !degenerate &&
                reaches(R, std::max(firstThreeFrom, unchangedFrom(l)))) {
                ++piece_.tally.counts[LASTBIN - 1];
                continue;
            }
            const std::int32_t comb[4] = {row.i, row.j, row.k, l};
            const bool zero = !degenerate && R == 0.0f;
            if (degenerate)
                ++piece_.degenerate;
            else if (zero)
                piece_.takeZero(plan_, row.R[t], comb, keptTotal_);
            else
                piece_.takeRadius(plan_, row.R[t], comb, keptTotal_);
            if (l - row.i == 3) continue;  // consecutive: done before the sweep
            // A zero radius empties a minimum as a degenerate quadruple does.
            const bool empties = degenerate || zero;
            for (int a : comb) piece_.nonlocal.offer(a, row.R[t], empties, comb);
            if (empties) {
                lowerPending();
                for (int a : comb) {
                    since[a - 1] = inf();
                    piece_.lastDegenerate[a - 1] = {row.i, row.j, row.k, l};
                }
                lastDegenerateLast = l;
                firstThreeFrom = unchangedFromFirstThree(row);  // their minima are empty again
            }
        }
        if (row.pruned)
            lowerFirstThree(row.i, row.j, row.k, row.floor, lastDegenerateLast > 0 ? lastDegenerateLast : row.k);
        for (const PrunedRows& e : row.trailing) takeEmpty(e);
    }

    // The radius from which a quadruple through atom a leaves a's records
    // as they are, infinity where none does: not below its full memory
    // list's last entry, or the ceiling its final list stays below, however
    // the sweep is cut into pieces; and not below its non-local minimum
    // (none while that is empty). Records only fall while their minima are
    // not emptied, so the value taken before a quadruple holds for it.
    float unchangedFrom(int a) const {
        const float last = piece_.memory.lastEntry[a - 1];
        const float ceiling = ceilingAbove_ != nullptr ? ceilingAbove_[a - 1] : inf();
        const float memory = last == 0.0f ? ceiling : std::min(last, ceiling), minimum = piece_.nonlocal.value[a - 1];
        const float from = minimum == 0.0f ? inf() : std::max(memory, minimum);
        return from == from ? from : inf();  // (a NaN in the records: none)
    }

    // The least radius from which a quadruple of the row changes nothing
    // but bin 200, as far as A, B and C and the histogram tell.
    float unchangedFromFirstThree(const Row& row) const {
        if (!lastBinKnown_ || row.pruned) return inf();
        return std::max({plan_.lastBinFrom, unchangedFrom(row.i), unchangedFrom(row.j), unchangedFrom(row.k)});
    }

    // take() of pruned rows with nothing computed, one after the other
    // (lowerFirstThree of each, with what A and B take gathered first:
    // nothing empties a bound in between, and only minima are taken).
    void takeEmpty(const PrunedRows& e) {
        std::vector<float>& since = piece_.skippedSince;
        float ofAB = inf();
        for (int k = e.kFirst; k <= e.kLast; ++k) {
            const float floor = rowFloor(e.ofPair, ceilingAbove_[k - 1]);
            lowerLater(k, floor);
            const float after = std::max(floor, leastCeilingFrom_[k]);
            ofAB = std::min(ofAB, after);
            since[k - 1] = std::min(since[k - 1], after);
        }
        for (int a : {e.i, e.j}) since[a - 1] = std::min(since[a - 1], ofAB);
    }

    // A pruned row's skipped quadruples past position `from` count for its
    // first three atoms with the row's floor and the least ceiling of their
    // last atoms.
    void lowerFirstThree(int i, int j, int k, float floor, int from) {
        std::vector<float>& since = piece_.skippedSince;
        const float after = std::max(floor, leastCeilingFrom_[from]);
        for (int a : {i, j, k}) since[a - 1] = std::min(since[a - 1], after);
    }

    // Rows k1 < k2 < ... of a run lower the bound of each position p past
    // k1 by max(the least floor of the rows with k < p, p's ceiling): the
    // same as lowering by each row's max(floor, ceiling) in turn, since only
    // minima are taken, but one pass per run of rows instead of one per row.
    // A row whose floor is not below the least one pending lowers nothing
    // more and is left out.
    void lowerLater(int k, float floor) {
        if (k <= lastPending_) lowerPending();
        lastPending_ = k;
        if (floor >= leastPending_) return;
        pending_.push_back({k, floor});
        leastPending_ = floor;
    }

    void lowerPending() {
        lastPending_ = 0;
        leastPending_ = inf();
        float least = inf();
        std::size_t t = 0;
        while (t < pending_.size()) {
            const int from = pending_[t].k;
            least = std::min(least, pending_[t].floor);
            // Rows that do not lower the least floor extend the segment.
            while (++t < pending_.size() && pending_[t].floor >= least) {}
            const int to = t < pending_.size() ? pending_[t].k : n_;
            kernels_.lowerInto(&piece_.skippedSince[from], ceilingAbove_ + from, least, to - from);
        }
        pending_.clear();
    }

    struct PendingFloor {
        int k;
        float floor;
    };

    const int n_;
    const ChainColumns chain_;
    const KernelSet& kernels_;
    const HistogramPlan& plan_;
    SpherePiece& piece_;
    std::atomic<std::int64_t>& keptTotal_;
    const float* ceilingAbove_;
    const float* leastCeilingFrom_;
    std::vector<Row>& slots_;
    const bool lastBinKnown_;  // every radius from plan_.lastBinFrom on counts in bin 200
    std::vector<PendingFloor> pending_;
    int lastPending_ = 0;         // the last row's third atom since pending_ was emptied
    float leastPending_ = inf();  // the least floor in pending_
    int head_ = 0, used_ = 0;
    QuadrupleLanes batch_{};
    int batchSlot_[MAXLANES] = {}, batchIndex_[MAXLANES] = {};
    int count_ = 0;
};

}  // namespace varnholt::engine
