/*
 * Runs the circle and sphere sweeps on worker threads. The consecutive combinations are offered
 * first, which settles the local and consecutive records and yields the thickness bound that the
 * histogram plan needs. The outer index is then split into costed chunks, each filling its own
 * piece, and the pieces are merged in chunk order into the caller's records. The sphere sweep may
 * skip quadruples under a pruning plan; when it cannot confirm that the skipped ones changed
 * nothing, it repeats the sweep without pruning.
 */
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
#include "curvature/sphere_pruning.hpp"
#include "curvature/sphere_radius.hpp"
#include "curvature/sphere_rows.hpp"
#include "curvature/sweep_pieces.hpp"

namespace curvature {

using namespace sweeps;

namespace {

// Several chunks per thread, so threads that finish early pull further chunks from the shared
// counter.
constexpr int PIECESPERTHREAD = 6;

// The smallest nonzero value, 0.0 meaning empty: {0, 2.5, 1.8} gives 1.8, and all-empty input
// gives 0.0.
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

// A statistics run counts exactly against its THICKNESS; a first run counts against the bound when
// some record is nonempty; otherwise the default plan applies.
HistogramPlan planFor(float THICKNESS, float bound) {
    if (THICKNESS != 0.0f) return {HistogramPlan::Exact, THICKNESS};
    if (bound > 0.0f) return {HistogramPlan::Bounded, bound};
    return {};
}

}  // namespace

void circleSweepFast(const structure::AtomTable& atoms, CircleRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out) {
    const int n = rec.natoms;
    // The consecutive triples first, in sweep order: local radii and
    // consecutive minima depend on nothing else, and bound the thickness.
    for (int s = 1; s <= n - 2; ++s)
        rec.offerConsecutive(s, circleRadius(atoms[s - 1].COORDS, atoms[s].COORDS, atoms[s + 1].COORDS).R);
    // The plan depends on the bound, so it can only be made after every consecutive triple has
    // been offered.
    const HistogramPlan plan = out.plan = planFor(THICKNESS, thicknessBound(rec));

    // Outer index i costs the count of pairs (j, k) after it, (n-i)(n-i-1)/2: for n = 5, i = 1
    // costs 6 and i = 3 costs 1.
    const std::vector<Chunk> chunks = planChunks(
        1, n - 2, [n](int i) { return double(n - i) * (n - i - 1) / 2.0; }, threads * PIECESPERTHREAD);
    // One piece per chunk, written only by its own task; keptTotal is the one counter the tasks
    // share.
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
                    // Radii of (i, j, k0) through (i, j, k0 + count - 1) in one batch; kind 0 is
                    // regular, 2 is a reported problem, and any nonzero kind is degenerate.
                    circleRadii(atoms[i - 1].COORDS, atoms[j - 1].COORDS, columns.view(), k0, count, R, kind, cross);
                    for (int t = 0; t < count; ++t) {
                        const int k = k0 + t;
                        const std::int32_t comb[3] = {i, j, k};
                        if (kind[t] == 2) piece.problems.push_back({i, j, k, cross[t]});
                        const bool degenerate = kind[t] != 0;
                        if (!degenerate) piece.takeRadius(plan, R[t], comb, keptTotal);
                        // Only the consecutive triple (i, i+1, i+2) has k - i == 2, and its minima
                        // were offered before the sweep.
                        if (k - i == 2) continue;  // consecutive: done above
                        // Both gaps above one make a separated triple and otherwise it is mixed,
                        // as in CircleRecords::offer.
                        RunningMinima<3>& mins = (j - i > 1 && k - j > 1) ? piece.separated : piece.mixed;
                        for (int a : comb) mins.offer(a, R[t], degenerate, comb);
                    }
                }
    });

    // Pieces are merged in chunk order, which follows increasing i.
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
    // The consecutive quadruples (s .. s+3) give the local radii, whose smallest nonzero value
    // bounds the thickness.
    for (int s = 1; s <= n - 3; ++s)
        rec.offerConsecutive(
            s, sphereRadius(atoms[s - 1].COORDS, atoms[s].COORDS, atoms[s + 1].COORDS, atoms[s + 2].COORDS).R);
    const HistogramPlan plan = out.plan = planFor(THICKNESS, thicknessBound(rec));

    // Outer index i costs the count of triples after it, (n-i)(n-i-1)(n-i-2)/6: for n = 6, i = 1
    // costs 10.
    const std::vector<Chunk> chunks = planChunks(
        1, n - 3, [n](int i) { return double(n - i) * (n - i - 1) * (n - i - 2) / 6.0; },
        threads * PIECESPERTHREAD);
    const Columns columns(atoms);
    const float inf = std::numeric_limits<float>::infinity();

    // The quadruples that are not consecutive in every respect but the local
    // radii; false when a pruned sweep cannot show that what it skipped
    // changed nothing (the records are then left as they were).
    auto sweepQuadruples = [&](const SpherePruning& pruning) {
        // Fresh pieces on every call, so a repeated sweep keeps nothing of a failed one.
        std::vector<SpherePiece> pieces(chunks.size(), SpherePiece(n, rec.memory));
        std::atomic<std::int64_t> keptTotal{0};
        runParallel(threads, static_cast<int>(chunks.size()), [&](int c) {
            SpherePiece& piece = pieces[c];
            SphereRows rows(n, columns.view(), plan, piece, keptTotal);
            // One skip mask per batch of last atoms, indexed by b in the loop below.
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
                        // Offered as prunable only when all of i, j, k have finite ceilings, since
                        // the maximum is infinite otherwise.
                        SphereRows::Row& row = rows.open(i, j, k, !std::isinf(rowCeilingAbove));
                        if (row.pruned) {
                            const SkipRules rules{pruning.lastBinFrom, rowCeilingAbove, pruning.ceilingAbove.data(),
                                                  j == i + 1 && k == i + 2 ? i + 3 : 0, pruning.chain};
                            sphereSkipRow(atoms[i - 1].COORDS, atoms[j - 1].COORDS, atoms[k - 1].COORDS,
                                          columns.view(), k + 1, n, rules, masks.data(), row.lower.data(), row.least);
                        }
                        for (int l0 = k + 1, b = 0; l0 <= n; l0 += RADIUSLANES, ++b) {
                            const int count = std::min(RADIUSLANES, n - l0 + 1);
                            // The low `count` bits are set: for count = 3, lanes = 0b111, so skip
                            // bits beyond the row's end are ignored.
                            const std::uint32_t lanes = (1u << count) - 1;
                            const std::uint32_t skipMask = row.pruned ? masks[b] : 0u;
                            const int skippedHere = std::popcount(skipMask);
                            // m &= m - 1 clears the lowest set bit, so each unskipped lane is
                            // computed once, in increasing l: skipMask 0b010 with lanes 0b111
                            // computes l0 and l0 + 2.
                            for (std::uint32_t m = ~skipMask & lanes; m != 0; m &= m - 1)
                                rows.compute(row, l0 + std::countr_zero(m));
                            // Skipped quadruples go into the last bin, index 199, where their
                            // radius was proven to fall.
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
        // The repair runs only for a pruned sweep with no irregular radius; when it fails, nothing
        // is handed over and the records keep their contents.
        if (pruning.enabled && !merged.irregular &&
            !repairNonlocalMinima(atoms, merged.skippedSince, merged.lastDegenerate, merged.nonlocal, threads, out))
            return false;
        merged.handOver(rec.memR, rec.memC, out, keptTotal);
        rec.nonlocalMin = std::move(merged.nonlocal.value);
        rec.nonlocalComb = std::move(merged.nonlocal.combo);
        out.skipped = skipped;
        return true;
    };

    // The repeat passes a default-constructed SpherePruning, as does a call with prune false; its
    // result is not checked.
    if (!sweepQuadruples(prune ? planSpherePruning(atoms, columns.view(), plan, rec.memory) : SpherePruning{})) {
        out.prunedSweepFailed = true;
        sweepQuadruples(SpherePruning{});
    }
}

}  // namespace curvature
