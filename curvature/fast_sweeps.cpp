#include "curvature/fast_sweeps.hpp"

#include <algorithm>
#include <cmath>

#include "curvature/chunks.hpp"
#include "curvature/circle_radius.hpp"
#include "curvature/radius_batches.hpp"
#include "curvature/sphere_radius.hpp"

namespace curvature {

namespace {

constexpr int PIECESPERTHREAD = 6;

bool regular(float R) { return R > 0.0f; }  // false for 0.0 and NaN

struct CirclePiece {
    MemoryLists<3> memory;
    RunningMinima<3> separated, mixed;
    HistogramTally tally;
    std::vector<ProblemTripleLine> problems;
    bool irregular = false;
    CirclePiece(int n, int m) : memory(n, m), separated(n), mixed(n) {}
};

struct SpherePiece {
    MemoryLists<4> memory;
    RunningMinima<4> nonlocal;
    HistogramTally tally;
    bool irregular = false;
    SpherePiece(int n, int m) : memory(n, m), nonlocal(n) {}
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
                        if (!degenerate) {
                            if (!regular(R[t])) piece.irregular = true;
                            if (plan.mode != HistogramPlan::None) piece.tally.count(plan, R[t], keptTotal);
                            for (int a : comb) piece.memory.offer(a, R[t], comb);
                        }
                        if (k - i == 2) continue;  // consecutive: done above
                        RunningMinima<3>& mins = (j - i > 1 && k - j > 1) ? piece.separated : piece.mixed;
                        for (int a : comb) mins.offer(a, R[t], degenerate, comb);
                    }
                }
    });

    CirclePiece merged(n, rec.memory);
    for (CirclePiece& piece : pieces) {
        merged.memory.mergeLater(piece.memory);
        merged.separated.mergeLater(piece.separated);
        merged.mixed.mergeLater(piece.mixed);
        merged.tally.mergeLater(piece.tally);
        out.problems.insert(out.problems.end(), piece.problems.begin(), piece.problems.end());
        out.irregular = out.irregular || piece.irregular;
    }
    rec.memR = std::move(merged.memory.radii);
    rec.memC = std::move(merged.memory.combos);
    rec.sepMin = std::move(merged.separated.value);
    rec.sepComb = std::move(merged.separated.combo);
    rec.mixMin = std::move(merged.mixed.value);
    rec.mixComb = std::move(merged.mixed.combo);
    out.tally = std::move(merged.tally);
    out.keptOverflow = keptTotal.load() > KEPTRADIICAP;
}

void sphereSweepFast(const structure::AtomTable& atoms, SphereRecords& rec, float THICKNESS, int threads,
                     SweepOutcome& out) {
    const int n = rec.natoms;
    for (int s = 1; s <= n - 3; ++s)
        rec.offerConsecutive(
            s, sphereRadius(atoms[s - 1].COORDS, atoms[s].COORDS, atoms[s + 1].COORDS, atoms[s + 2].COORDS).R);
    const HistogramPlan plan = out.plan = planFor(THICKNESS, thicknessBound(rec));

    const std::vector<Chunk> chunks = planChunks(
        1, n - 3, [n](int i) { return double(n - i) * (n - i - 1) * (n - i - 2) / 6.0; },
        threads * PIECESPERTHREAD);
    std::vector<SpherePiece> pieces(chunks.size(), SpherePiece(n, rec.memory));
    std::atomic<std::int64_t> keptTotal{0};

    const Columns columns(atoms);
    runParallel(threads, static_cast<int>(chunks.size()), [&](int c) {
        SpherePiece& piece = pieces[c];
        float R[RADIUSLANES];
        std::int32_t degenerate[RADIUSLANES];
        for (int i = chunks[c].first; i <= chunks[c].last; ++i)
            for (int j = i + 1; j <= n - 2; ++j)
                for (int k = j + 1; k <= n - 1; ++k)
                    for (int l0 = k + 1; l0 <= n; l0 += RADIUSLANES) {
                        const int count = std::min(RADIUSLANES, n - l0 + 1);
                        sphereRadii(atoms[i - 1].COORDS, atoms[j - 1].COORDS, atoms[k - 1].COORDS, columns.view(), l0,
                                    count, R, degenerate);
                        for (int t = 0; t < count; ++t) {
                            const int l = l0 + t;
                            const std::int32_t comb[4] = {i, j, k, l};
                            if (degenerate[t] == 0) {
                                if (!regular(R[t])) piece.irregular = true;
                                if (plan.mode != HistogramPlan::None) piece.tally.count(plan, R[t], keptTotal);
                                for (int a : comb) piece.memory.offer(a, R[t], comb);
                            }
                            if (l - i == 3) continue;  // consecutive: done above
                            for (int a : comb) piece.nonlocal.offer(a, R[t], degenerate[t] != 0, comb);
                        }
                    }
    });

    SpherePiece merged(n, rec.memory);
    for (SpherePiece& piece : pieces) {
        merged.memory.mergeLater(piece.memory);
        merged.nonlocal.mergeLater(piece.nonlocal);
        merged.tally.mergeLater(piece.tally);
        out.irregular = out.irregular || piece.irregular;
    }
    rec.memR = std::move(merged.memory.radii);
    rec.memC = std::move(merged.memory.combos);
    rec.nonlocalMin = std::move(merged.nonlocal.value);
    rec.nonlocalComb = std::move(merged.nonlocal.combo);
    out.tally = std::move(merged.tally);
    out.keptOverflow = keptTotal.load() > KEPTRADIICAP;
}

}  // namespace curvature
