#include "curvature/fast_sweeps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "curvature/chunks.hpp"
#include "curvature/circle_radius.hpp"
#include "curvature/nonlocal_repair.hpp"
#include "curvature/radius_batches.hpp"
#include "curvature/sphere_bounds.hpp"
#include "curvature/sphere_radius.hpp"

namespace curvature {

namespace {

constexpr int PIECESPERTHREAD = 6;

bool regular(float R) { return R > 0.0f; }  // false for 0.0 and NaN

// What every piece of a sweep keeps for the combinations that have a radius:
// the memory lists and the histogram.
template <int WIDTH>
struct PieceRecords {
    MemoryLists<WIDTH> memory;
    HistogramTally tally;
    bool irregular = false;  // a radius the merge rules do not cover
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
    }

    // Hands the merged memory lists and histogram to the records and the outcome.
    void handOver(std::vector<float>& memR, std::vector<std::int32_t>& memC, SweepOutcome& out,
                  const std::atomic<std::int64_t>& keptTotal) {
        memR = std::move(memory.radii);
        memC = std::move(memory.combos);
        out.tally = std::move(tally);
        out.keptOverflow = keptTotal.load() > KEPTRADIICAP;
        out.irregular = irregular;
    }
};

struct CirclePiece : PieceRecords<3> {
    RunningMinima<3> separated, mixed;
    std::vector<ProblemTripleLine> problems;
    CirclePiece(int n, int m) : PieceRecords<3>(n, m), separated(n), mixed(n) {}
};

struct SpherePiece : PieceRecords<4> {
    RunningMinima<4> nonlocal;
    std::int64_t pruned = 0;
    // Per atom: the smallest lower bound of the skipped non-consecutive
    // quadruples through it since the last degenerate one (infinity: none),
    // and that degenerate quadruple (zeros: none in this piece).
    std::vector<float> skippedSince;
    std::vector<Quadruple> lastDegenerate;
    SpherePiece(int n, int m)
        : PieceRecords<4>(n, m), nonlocal(n), skippedSince(n + RADIUSLANES, std::numeric_limits<float>::infinity()),
          lastDegenerate(n, Quadruple{0, 0, 0, 0}) {}

    // Appends the later piece's skipped quadruples, after its own emptying.
    void mergeSkippedLater(const SpherePiece& later) {
        for (std::size_t a = 0; a < lastDegenerate.size(); ++a) {
            skippedSince[a] = later.nonlocal.emptied[a] ? later.skippedSince[a]
                                                        : std::min(skippedSince[a], later.skippedSince[a]);
            if (later.nonlocal.emptied[a]) lastDegenerate[a] = later.lastDegenerate[a];
        }
    }
};

// The chain's coordinates as three arrays, for the radius batches.
struct Columns {
    std::vector<float> x, y, z;
    explicit Columns(const structure::AtomTable& atoms) {
        for (const structure::Atom& a : atoms) {
            x.push_back(a.COORDS[0]);
            y.push_back(a.COORDS[1]);
            z.push_back(a.COORDS[2]);
        }
        // Whole batches may read past the chain: repeat its last atom.
        for (int t = 0; t < RADIUSLANES && !atoms.empty(); ++t) x.push_back(x.back()), y.push_back(y.back()), z.push_back(z.back());
    }
    ChainColumns view() const { return {x.data(), y.data(), z.data()}; }
};

float smallestNonEmpty(const std::vector<float>& values) {
    float best = 0.0f;
    for (float v : values)
        if (v != 0.0f && (best == 0.0f || v < best)) best = v;
    return best;
}

}  // namespace

float thicknessBound(const CircleRecords& rec) { return smallestNonEmpty(rec.consMin); }
float thicknessBound(const SphereRecords& rec) { return smallestNonEmpty(rec.local); }

namespace {

HistogramPlan planFor(float THICKNESS, float bound) {
    if (THICKNESS != 0.0f) return {HistogramPlan::Exact, THICKNESS};
    if (bound > 0.0f) return {HistogramPlan::Bounded, bound};
    return {};
}

// Chains shorter than this are swept in full: there is little to skip.
constexpr int FEWESTFORPRUNING = 40;
// Every atom's candidates for a ceiling: quadruples with three atoms from
// this many positions on either side of it.
constexpr int CEILINGWINDOW = 6;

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

SpherePruning planSpherePruning(const structure::AtomTable& atoms, const HistogramPlan& plan, int memory) {
    SpherePruning p;
    const int n = static_cast<int>(atoms.size());
    const ChainLimits limits = chainLimits(Columns(atoms).view(), n);
    if (plan.mode == HistogramPlan::None || n < FEWESTFORPRUNING || memory != MAXMEMORY ||
        !(plan.lastBinFrom > 0.0f) || !limits.certifiable)
        return p;
    p.enabled = true;
    p.chain = limits;
    p.lastBinFrom = plan.lastBinFrom;
    const float inf = std::numeric_limits<float>::infinity();
    p.ceilingAbove.assign(n + RADIUSLANES, inf);  // whole batches read past the end
    for (int x = 1; x <= n; ++x) {
        std::vector<int> near;
        for (int y = std::max(1, x - CEILINGWINDOW); y <= std::min(n, x + CEILINGWINDOW); ++y)
            if (y != x) near.push_back(y);
        std::vector<float> radii;
        for (std::size_t a = 0; a < near.size(); ++a)
            for (std::size_t b = a + 1; b < near.size(); ++b)
                for (std::size_t c = b + 1; c < near.size(); ++c) {
                    int q[4] = {x, near[a], near[b], near[c]};
                    std::sort(q, q + 4);
                    SphereRadius s = sphereRadius(atoms[q[0] - 1].COORDS, atoms[q[1] - 1].COORDS,
                                                  atoms[q[2] - 1].COORDS, atoms[q[3] - 1].COORDS);
                    if (!s.degenerate && s.R > 0.0f) radii.push_back(s.R);
                }
        if (static_cast<int>(radii.size()) >= memory) {
            std::nth_element(radii.begin(), radii.begin() + (memory - 1), radii.end());
            p.ceilingAbove[x - 1] = std::nextafter(radii[memory - 1], inf);
        }
    }
    return p;
}

// The rows (i, j, k, .) of a sweep in order, with the quadruples that were
// not skipped computed a batch at a time, across rows: a row's results are taken
// into the piece only when all of them are in, and rows are taken strictly in
// sweep order, so every record sees the same sequence as in a plain sweep.
class SphereRows {
public:
    struct Row {
        int i = 0, j = 0, k = 0;
        bool pruned = false;
        float least = 0.0f;                // the smallest lower bound of its skipped quadruples
        std::vector<float> lower;          // by last atom: that bound, or infinity
        std::vector<std::int32_t> lasts;   // the quadruples to compute, by last atom
        std::vector<float> R;
        std::vector<std::int32_t> degenerate;
        std::size_t received = 0;
        bool closed = false;
    };

    SphereRows(int n, ChainColumns chain, const HistogramPlan& plan, SpherePiece& piece,
               std::atomic<std::int64_t>& keptTotal)
        : n_(n), chain_(chain), plan_(plan), piece_(piece), keptTotal_(keptTotal), slots_(RING) {
        for (Row& row : slots_) row.lower.assign(n + 1 + RADIUSLANES, inf());
    }

    // The next row; with no free slot, the batch in hand is computed first
    // and every row before it taken.
    Row& open(int i, int j, int k, bool pruned) {
        if (used_ == RING) {
            computeBatch();
            takeCompleteRows();
        }
        Row& row = slots_[(head_ + used_) % RING];
        ++used_;
        row.i = i, row.j = j, row.k = k, row.pruned = pruned, row.least = inf();
        row.lasts.clear(), row.R.clear(), row.degenerate.clear();
        row.received = 0, row.closed = false;
        return row;
    }

    void compute(Row& row, int l) {
        const int slot = static_cast<int>(&row - slots_.data());
        batch_.atom[0][count_] = row.i, batch_.atom[1][count_] = row.j, batch_.atom[2][count_] = row.k;
        batch_.atom[3][count_] = l;
        batchSlot_[count_] = slot, batchIndex_[count_] = static_cast<int>(row.lasts.size());
        row.lasts.push_back(l), row.R.push_back(0.0f), row.degenerate.push_back(0);
        if (++count_ == RADIUSLANES) computeBatch();
    }

    void close(Row& row) {
        row.closed = true;
        takeCompleteRows();
    }

    void finish() {
        computeBatch();
        takeCompleteRows();
    }

private:
    static constexpr int RING = 32;
    static float inf() { return std::numeric_limits<float>::infinity(); }

    void computeBatch() {
        if (count_ == 0) return;
        float R[RADIUSLANES];
        std::int32_t degenerate[RADIUSLANES];
        sphereRadiiOf(chain_, batch_, count_, R, degenerate);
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
    void take(Row& row) {
        std::vector<float>& since = piece_.skippedSince;
        if (row.pruned)
            for (int l = row.k + 1; l <= n_; ++l) since[l - 1] = std::min(since[l - 1], row.lower[l]);
        int lastDegenerateLast = 0;
        for (std::size_t t = 0; t < row.lasts.size(); ++t) {
            const int l = row.lasts[t];
            const std::int32_t comb[4] = {row.i, row.j, row.k, l};
            const bool degenerate = row.degenerate[t] != 0;
            if (!degenerate) piece_.takeRadius(plan_, row.R[t], comb, keptTotal_);
            if (l - row.i == 3) continue;  // consecutive: done before the sweep
            for (int a : comb) piece_.nonlocal.offer(a, row.R[t], degenerate, comb);
            if (degenerate) {
                for (int a : comb) {
                    since[a - 1] = inf();
                    piece_.lastDegenerate[a - 1] = {row.i, row.j, row.k, l};
                }
                lastDegenerateLast = l;
            }
        }
        if (!row.pruned) return;
        float after = row.least;
        if (lastDegenerateLast > 0) {
            after = inf();
            for (int l = lastDegenerateLast + 1; l <= n_; ++l) after = std::min(after, row.lower[l]);
        }
        for (int a : {row.i, row.j, row.k}) since[a - 1] = std::min(since[a - 1], after);
    }

    const int n_;
    const ChainColumns chain_;
    const HistogramPlan& plan_;
    SpherePiece& piece_;
    std::atomic<std::int64_t>& keptTotal_;
    std::vector<Row> slots_;
    int head_ = 0, used_ = 0;
    QuadrupleLanes batch_{};
    int batchSlot_[RADIUSLANES] = {}, batchIndex_[RADIUSLANES] = {};
    int count_ = 0;
};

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
                          SweepOutcome& out) {
    const int n = static_cast<int>(atoms.size());
    std::vector<int> suspects;
    std::int64_t work = 0;
    for (int a = 1; a <= n; ++a) {
        const float skipped = skippedSince[a - 1], value = nonlocal.value[a - 1];
        if (std::isinf(skipped) || (value != 0.0f && skipped > value)) continue;
        suspects.push_back(a);
        work += countThroughAfter(n, a, lastDegenerate[a - 1]);
    }
    const double total = double(n) * (n - 1) * (n - 2) * (n - 3) / 24.0;
    if (double(work) > total / 4) return false;
    out.repairedAtoms = static_cast<int>(suspects.size());
    out.repairedCombinations = work;
    runParallel(threads, static_cast<int>(suspects.size()), [&](int s) {
        const int a = suspects[s];
        float best = 0.0f;
        Quadruple bestQ{};
        quadruplesThroughAfter(n, a, lastDegenerate[a - 1], [&](const Quadruple& q) {
            float R = sphereRadius(atoms[q[0] - 1].COORDS, atoms[q[1] - 1].COORDS, atoms[q[2] - 1].COORDS,
                                   atoms[q[3] - 1].COORDS).R;
            if (best == 0.0f || best > R) best = R, bestQ = q;
        });
        nonlocal.value[a - 1] = best;
        std::copy(bestQ.begin(), bestQ.end(), &nonlocal.combo[static_cast<std::size_t>(a - 1) * 4]);
    });
    return true;
}

}  // namespace

void circleSweepFast(const structure::AtomTable& atoms, CircleRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out) {
    const int n = rec.natoms;
    // The consecutive triples first, in sweep order: local radii and
    // consecutive minima depend on nothing else, and bound the thickness.
    for (int s = 1; s <= n - 2; ++s)
        rec.offerConsecutive(s, circleRadius(atoms[s - 1].COORDS, atoms[s].COORDS, atoms[s + 1].COORDS).R);
    const HistogramPlan plan = out.plan = planFor(THICKNESS, thicknessBound(rec));

    const std::vector<Chunk> chunks = planChunks(
        1, n - 2, [n](int i) { return double(n - i) * (n - i - 1) / 2.0; }, threads * PIECESPERTHREAD);
    std::vector<CirclePiece> pieces(chunks.size(), CirclePiece(n, rec.memory));
    std::atomic<std::int64_t> keptTotal{0};

    const Columns columns(atoms);
    runParallel(threads, static_cast<int>(chunks.size()), [&](int c) {
        CirclePiece& piece = pieces[c];
        float R[RADIUSLANES], cross[RADIUSLANES];
        std::int32_t kind[RADIUSLANES];
        for (int i = chunks[c].first; i <= chunks[c].last; ++i)
            for (int j = i + 1; j <= n - 1; ++j)
                for (int k0 = j + 1; k0 <= n; k0 += RADIUSLANES) {
                    const int count = std::min(RADIUSLANES, n - k0 + 1);
                    circleRadii(atoms[i - 1].COORDS, atoms[j - 1].COORDS, columns.view(), k0, count, R, kind, cross);
                    for (int t = 0; t < count; ++t) {
                        const int k = k0 + t;
                        const std::int32_t comb[3] = {i, j, k};
                        if (kind[t] == 2) piece.problems.push_back({i, j, k, cross[t]});
                        const bool degenerate = kind[t] != 0;
                        if (!degenerate) piece.takeRadius(plan, R[t], comb, keptTotal);
                        if (k - i == 2) continue;  // consecutive: done above
                        RunningMinima<3>& mins = (j - i > 1 && k - j > 1) ? piece.separated : piece.mixed;
                        for (int a : comb) mins.offer(a, R[t], degenerate, comb);
                    }
                }
    });

    CirclePiece merged(n, rec.memory);
    for (CirclePiece& piece : pieces) {
        merged.mergeLater(piece);
        merged.separated.mergeLater(piece.separated);
        merged.mixed.mergeLater(piece.mixed);
        out.problems.insert(out.problems.end(), piece.problems.begin(), piece.problems.end());
    }
    merged.handOver(rec.memR, rec.memC, out, keptTotal);
    rec.sepMin = std::move(merged.separated.value);
    rec.sepComb = std::move(merged.separated.combo);
    rec.mixMin = std::move(merged.mixed.value);
    rec.mixComb = std::move(merged.mixed.combo);
}

void sphereSweepFast(const structure::AtomTable& atoms, SphereRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out, bool prune) {
    const int n = rec.natoms;
    for (int s = 1; s <= n - 3; ++s)
        rec.offerConsecutive(
            s, sphereRadius(atoms[s - 1].COORDS, atoms[s].COORDS, atoms[s + 1].COORDS, atoms[s + 2].COORDS).R);
    const HistogramPlan plan = out.plan = planFor(THICKNESS, thicknessBound(rec));

    const std::vector<Chunk> chunks = planChunks(
        1, n - 3, [n](int i) { return double(n - i) * (n - i - 1) * (n - i - 2) / 6.0; },
        threads * PIECESPERTHREAD);
    const Columns columns(atoms);
    const float inf = std::numeric_limits<float>::infinity();

    // The quadruples that are not consecutive in every respect but the local
    // radii; false when a pruned sweep cannot show that what it skipped
    // changed nothing (the records are then left as they were).
    auto sweepQuadruples = [&](const SpherePruning& pruning) {
        std::vector<SpherePiece> pieces(chunks.size(), SpherePiece(n, rec.memory));
        std::atomic<std::int64_t> keptTotal{0};
        runParallel(threads, static_cast<int>(chunks.size()), [&](int c) {
            SpherePiece& piece = pieces[c];
            SphereRows rows(n, columns.view(), plan, piece, keptTotal);
            std::vector<std::uint32_t> masks(n / RADIUSLANES + 2);
            for (int i = chunks[c].first; i <= chunks[c].last; ++i)
                for (int j = i + 1; j <= n - 2; ++j)
                    for (int k = j + 1; k <= n - 1; ++k) {
                        // Skipped: proven non-degenerate with a radius in the last
                        // bin and above the ceilings of its four atoms.
                        const float rowCeilingAbove =
                            pruning.enabled ? std::max({pruning.ceilingAbove[i - 1], pruning.ceilingAbove[j - 1],
                                                        pruning.ceilingAbove[k - 1]})
                                            : inf;
                        SphereRows::Row& row = rows.open(i, j, k, !std::isinf(rowCeilingAbove));
                        if (row.pruned) {
                            const SkipRules rules{pruning.lastBinFrom, rowCeilingAbove, pruning.ceilingAbove.data(),
                                                  j == i + 1 && k == i + 2 ? i + 3 : 0, pruning.chain};
                            sphereSkipRow(atoms[i - 1].COORDS, atoms[j - 1].COORDS, atoms[k - 1].COORDS,
                                          columns.view(), k + 1, n, rules, masks.data(), row.lower.data(), row.least);
                        }
                        for (int l0 = k + 1, b = 0; l0 <= n; l0 += RADIUSLANES, ++b) {
                            const int count = std::min(RADIUSLANES, n - l0 + 1);
                            const std::uint32_t lanes = (1u << count) - 1;
                            const std::uint32_t skipMask = row.pruned ? masks[b] : 0u;
                            const int skippedHere = std::popcount(skipMask);
                            for (std::uint32_t m = ~skipMask & lanes; m != 0; m &= m - 1)
                                rows.compute(row, l0 + std::countr_zero(m));
                            piece.tally.counts[199] += skippedHere;
                            piece.pruned += skippedHere;
                        }
                        rows.close(row);
                    }
            rows.finish();
        });

        SpherePiece merged(n, rec.memory);
        std::int64_t skipped = 0;
        for (SpherePiece& piece : pieces) {
            merged.mergeLater(piece);
            merged.mergeSkippedLater(piece);
            merged.nonlocal.mergeLater(piece.nonlocal);
            skipped += piece.pruned;
        }
        if (pruning.enabled && !merged.irregular &&
            !repairNonlocalMinima(atoms, merged.skippedSince, merged.lastDegenerate, merged.nonlocal, threads, out))
            return false;
        merged.handOver(rec.memR, rec.memC, out, keptTotal);
        rec.nonlocalMin = std::move(merged.nonlocal.value);
        rec.nonlocalComb = std::move(merged.nonlocal.combo);
        out.skipped = skipped;
        return true;
    };

    if (!sweepQuadruples(prune ? planSpherePruning(atoms, plan, rec.memory) : SpherePruning{})) {
        out.prunedSweepFailed = true;
        sweepQuadruples(SpherePruning{});
    }
}

}  // namespace curvature
