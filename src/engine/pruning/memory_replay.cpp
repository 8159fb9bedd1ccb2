// Recomputing an atom's memory list over every quadruple through it: the
// radii a piece at a time on all threads, taken into the list in sweep order.
#include "engine/pruning/memory_replay.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <span>

#include "analysis/memory_list.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/parallel.hpp"
#include "engine/pruning/certificates.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/pruning/quadruple_batches.hpp"
#include "engine/pruning/quadruples_through.hpp"
#include "engine/pruning/row_proofs.hpp"
#include "engine/sweep_pieces.hpp"

namespace varnholt::engine {

namespace {

// Under the plain rules a radius changes a full list only if it is below one
// of its entries, and the largest entry never grows: every later radius at
// or above the largest entry of now changes nothing. Two things break that:
// an empty slot (0.0, at the start or where a zero radius went), which the
// next radius takes whatever its size; and a zero radius itself. So each
// piece of a round hands back, in order, only the radii below the bound the
// list had when the round began, and stops after a zero radius (or when it
// has handed back too many); the pieces after a stopped one are computed
// again in the next round, from a fresh bound.
struct Kept {
    float R;
    Quadruple q;
};

struct PieceResult {
    std::vector<Kept> kept;
    std::int64_t covered = 0;  // quadruples of the piece it speaks for
    bool stopped = false;      // before its end
};

float boundOf(const float* list, int memory) {
    float largest = 0.0f;
    for (int p = 0; p < memory; ++p) {
        if (list[p] == 0.0f) return std::numeric_limits<float>::infinity();
        largest = std::max(largest, list[p]);
    }
    return largest;
}

// The quadruples through an atom still to take, in sweep order: rows put
// back at the front, then the rest of the enumeration.
class RowQueue {
public:
    RowQueue(int n, int x) : rows_(n, x) {}

    // Rows holding the next `size` quadruples (fewer at the end).
    std::vector<QuadrupleRow> take(std::int64_t size) {
        std::vector<QuadrupleRow> piece;
        QuadrupleRow row;
        while (size > 0 && pull(row)) {
            if (row.size() > size) {
                QuadrupleRow rest = row;
                row.to = row.from + static_cast<int>(size) - 1;
                rest.from = row.to + 1;
                back_.push_front(rest);
            }
            size -= row.size();
            piece.push_back(row);
        }
        return piece;
    }
    // Puts back the rows of `pieces` in order, without the first `skip`
    // quadruples.
    void putBack(std::span<const std::vector<QuadrupleRow>> pieces, std::int64_t skip) {
        std::vector<QuadrupleRow> rest;
        for (const auto& piece : pieces)
            for (QuadrupleRow row : piece) {
                if (skip >= row.size()) {
                    skip -= row.size();
                    continue;
                }
                row.from += static_cast<int>(skip);
                skip = 0;
                rest.push_back(row);
            }
        back_.insert(back_.begin(), rest.begin(), rest.end());
    }

private:
    bool pull(QuadrupleRow& row) {
        if (back_.empty()) return rows_.next(row);
        row = back_.front();
        back_.pop_front();
        return true;
    }
    RowsThrough rows_;
    std::deque<QuadrupleRow> back_;
};

// How many quadruples of the piece come before q, and q.
std::int64_t coveredThrough(const std::vector<QuadrupleRow>& rows, const Quadruple& q) {
    std::int64_t before = 0;
    for (const QuadrupleRow& row : rows) {
        Quadruple fixed = q;
        fixed[row.slot] = row.fixed[row.slot];
        if (fixed == row.fixed && q[row.slot] >= row.from && q[row.slot] <= row.to)
            return before + (q[row.slot] - row.from + 1);
        before += row.size();
    }
    return before;
}

PieceResult computePiece(const ChainColumns& chain, const std::vector<QuadrupleRow>& rows, float bound,
                         const ReplayPieces& sizes, const KernelSet& kernels, const SpherePruning& proofs) {
    PieceResult result;
    Quadruple last{};
    auto take = [&](const Quadruple& q, float R, bool degenerate) {
        if (degenerate || reaches(R, bound)) return true;  // a NaN goes on: it may take an empty slot
        result.kept.push_back({R, q});
        result.stopped = R == 0.0f || result.kept.size() >= sizes.kept;
        last = q;
        return !result.stopped;
    };
    QuadrupleBatches batches(chain, kernels, take);
    const bool prove = proofs.enabled && bound < std::numeric_limits<float>::infinity();
    RowProofs proven(chain, kernels, proofs, bound);  // used only where it may prove
    auto run = [&]() {
        for (std::size_t r = 0; r < rows.size();) {
            if (prove) {
                const RowProofs::Run run = proven.runFrom(rows, r, sizes.room);
                if (!proven.decide(rows, run, [&](const QuadrupleRow& row, int t) { return batches.add(row.at(t)); }))
                    return false;
                r = run.end;
                continue;
            }
            for (int t = rows[r].from; t <= rows[r].to; ++t)
                if (!batches.add(rows[r].at(t))) return false;
            ++r;
        }
        return batches.flush();
    };
    if (run()) {
        for (const QuadrupleRow& row : rows) result.covered += row.size();
    } else {
        result.covered = coveredThrough(rows, last);
    }
    return result;
}

void replayAtom(const ChainColumns& chain, int n, int x, float* list, std::int32_t* listCombinations, int memory,
                const KernelSet& kernels, const SpherePruning& proofs, int threads, ProgressMeter& meter,
                const ReplayPieces& sizes) {
    std::fill_n(list, memory, 0.0f);
    std::fill_n(listCombinations, std::size_t(memory) * 4, 0);
    RowQueue queue(n, x);
    for (;;) {
        const float bound = boundOf(list, memory);
        const bool open = bound == std::numeric_limits<float>::infinity();
        std::vector<std::vector<QuadrupleRow>> pieces;
        for (int p = 0; p < (open ? 1 : threads * sizes.perThread); ++p) {
            std::vector<QuadrupleRow> piece = queue.take(open ? sizes.whileOpen : sizes.size);
            if (piece.empty()) break;
            pieces.push_back(std::move(piece));
        }
        if (pieces.empty()) return;
        std::vector<PieceResult> results(pieces.size());
        runParallel(
            threads, static_cast<int>(pieces.size()),
            [&](int p) { results[p] = computePiece(chain, pieces[p], bound, sizes, kernels, proofs); }, meter);
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            for (const Kept& k : results[p].kept)
                analysis::memoryInsert<4>(list, listCombinations, memory, k.R, k.q.data());
            meter.add(results[p].covered);
            if (results[p].stopped) {
                queue.putBack(std::span(pieces).subspan(p), results[p].covered);
                break;
            }
        }
    }
}

}  // namespace

void replayMemoryLists(const std::vector<Atom>& atoms, const std::vector<std::uint8_t>& replay,
                       std::vector<float>& radii, std::vector<std::int32_t>& combinations, int memory,
                       const KernelSet& kernels, bool skipProven, int threads, ProgressMeter& meter,
                       const ReplayPieces& pieces) {
    const int n = static_cast<int>(atoms.size());
    std::int64_t work = 0;
    for (int a = 1; a <= n; ++a)
        if (replay[a - 1]) work += countThroughAfter(n, a, Quadruple{0, 0, 0, 0});
    if (work == 0) return;
    meter.expect(work);
    const PaddedColumns columns(atoms);
    const SpherePruning proofs =
        skipProven ? planOneThreshold(columns.view(), n, kernels.lanes, &kernels, threads) : SpherePruning{};
    for (int a = 1; a <= n; ++a)
        if (replay[a - 1])
            replayAtom(columns.view(), n, a, &radii[std::size_t(a - 1) * memory],
                       &combinations[std::size_t(a - 1) * memory * 4], memory, kernels, proofs, threads, meter, pieces);
}

}  // namespace varnholt::engine
