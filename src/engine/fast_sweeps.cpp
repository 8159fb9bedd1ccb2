// The fast circle and sphere sweeps: pieces on worker threads, merged in order.
#include "engine/fast_sweeps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "analysis/circle_radius.hpp"
#include "engine/parallel.hpp"
#include "engine/pruning/certificates.hpp"
#include "engine/pruning/memory_replay.hpp"
#include "engine/pruning/nonlocal_repair.hpp"
#include "engine/pruning/quadruple_batches.hpp"
#include "engine/sphere_rows.hpp"
#include "engine/unchanged_circles.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

namespace {

// The kinds of triple the circle kernels give, as lanes of 32-bit integers.
constexpr std::int32_t REGULAR = std::int32_t(analysis::TripleKind::Regular),
                       PROBLEM = std::int32_t(analysis::TripleKind::Problem);

// Pieces per worker thread: a piece's cost strays from its estimate (see
// costOf) by a fifth or more, and finer pieces leave the threads less idle
// at the end (at 16 per thread, two of the 30 minutes of a 5000-atom sweep
// ran on fewer than all threads).
constexpr int PIECESPERTHREAD = 64;
// Room for the last atoms a run of sphere rows leaves to compute: the rows
// decided in one call, whose certificates fill their batches across rows.
constexpr int REST = 1 << 16;

float smallestNonEmpty(const std::vector<float>& values) {
    float best = 0.0f;
    for (float v : values)
        if (v != 0.0f && (best == 0.0f || v < best)) best = v;
    return best;
}

HistogramPlan planFor(float thickness, float bound) {
    if (thickness != 0.0f) return {HistogramPlan::Exact, thickness};
    if (bound > 0.0f) return {HistogramPlan::Bounded, bound};
    return {};
}

// What a first atom's combinations cost a sweep, in skipped quadruples of
// a pruned sphere sweep (about a nanosecond): each combination, and for
// spheres each row (i, j, k, .). A pruned sphere row's constants, ball tests
// and records cost about a hundred skipped quadruples: without them the
// short rows of the last first atoms make the last pieces the longest.
// Unpruned, every quadruple is computed, which costs about sixty.
struct PieceCosts {
    double combination, row;
};
constexpr PieceCosts PRUNEDSPHERES{1, 100}, UNPRUNEDSPHERES{60, 0}, CIRCLES{1, 0};

// The work of a first atom i: its C(n - i, width - 1) combinations, and
// for spheres its C(n - i, 2) rows.
double costOf(int n, int width, int i, PieceCosts costs) {
    double c = 1;
    for (int t = 0; t < width - 1; ++t) c *= double(n - i - t) / (t + 1);
    c *= costs.combination;
    if (width == 4) c += costs.row * double(n - i) * (n - i - 1) / 2;
    return c;
}

std::vector<Chunk> chunksOf(int n, int width, OuterRange range, int pieces, PieceCosts costs) {
    return planChunks(range.first, range.last, [=](int i) { return costOf(n, width, i, costs); }, pieces);
}

// The pieces of a sweep on `threads` threads: finer ones balance the
// threads, and the workers take them as they come. A piece costs its own
// records and their merge, a few microseconds per 20 atoms, so it holds
// at least 200 skipped quadruples' worth of work per atom, and at least
// some 50 microseconds of work: a 20-atom chain's sweep (about 0.2 ms on
// one thread) cut in a piece per first atom spent a third of its time on
// the pieces and their merge, and ran slower on two threads than on one. On
// one thread pieces balance nothing: they only let progress be reported
// between them, a piece per 5 to 10 milliseconds of work, and without
// progress to report the range is one piece.
std::vector<Chunk> piecesOf(int n, int width, OuterRange range, int threads, PieceCosts costs, bool progress) {
    if (threads <= 1 && !progress) return chunksOf(n, width, range, 1, costs);
    const double leastPerPiece = threads > 1 ? std::max(200.0 * n, 50'000.0) : 4'000'000;
    double total = 0;
    for (int i = range.first; i <= range.last; ++i) total += costOf(n, width, i, costs);
    const int pieces = int(std::min<double>(threads * PIECESPERTHREAD, std::max(1.0, total / leastPerPiece)));
    return chunksOf(n, width, range, pieces, costs);
}

// What the rows kernel and the rows need besides a sphere piece, handed from
// piece to piece on each thread: the bounds the kernel keeps per atom are
// formed once per sweep and thread, and the rows' lists keep their room.
// Each thread keeps its workspace for the next sweep too (the many small
// analyses of a trajectory or a dataset would otherwise allocate it again
// each time), unless that chain is much shorter.
struct SphereWorkspace {
    std::uint64_t sweep = 0;  // the sweep it was last prepared for
    std::vector<std::int32_t> rest;
    std::vector<RowRest> rowRest;
    BallsOfPair ofPair;
    std::vector<SphereRows::Row> rowSlots;
};
thread_local std::unique_ptr<SphereWorkspace> threadWorkspace;
std::atomic<std::uint64_t> sweepsStarted{0};

// The pieces of a range merged in order as they come: a finished piece waits
// only for the pieces before it, so that few are alive at once (the threads
// take them in order) and memory stays a few pieces whatever their number.
template <class Piece>
class OrderedMerge {
public:
    OrderedMerge(int n, int memory) : merged_(n, memory) {}
    // One thread at a time merges, outside the lock, every piece that is
    // next; the others only leave theirs and go on to their next piece.
    void deliver(int index, Piece piece) {
        std::unique_lock<std::mutex> hold(lock_);
        waiting_.emplace(index, std::move(piece));
        if (merging_) return;  // the merging thread finds it
        merging_ = true;
        for (auto next = waiting_.find(next_); next != waiting_.end(); next = waiting_.find(next_)) {
            {
                Piece later = std::move(next->second);
                waiting_.erase(next);
                hold.unlock();
                merged_.mergePieceLater(later);
            }
            hold.lock();
            ++next_;
        }
        merging_ = false;
    }
    Piece take() { return std::move(merged_); }

private:
    std::mutex lock_;
    Piece merged_;
    std::map<int, Piece> waiting_;
    int next_ = 0;
    bool merging_ = false;
};

}  // namespace

SpherePruning spherePruningFor(const std::vector<Atom>& atoms, const HistogramPlan& plan, int memory,
                               const SweepSettings& settings) {
    if (!settings.prune) return {};
    return planSpherePruning(atoms, PaddedColumns(atoms).view(), plan, memory, settings.kernelSet().lanes,
                             &settings.kernelSet(), settings.threads);
}

float thicknessBound(const CircleRecords& rec) { return smallestNonEmpty(rec.consecutiveMin); }
float thicknessBound(const SphereRecords& rec) { return smallestNonEmpty(rec.localRadius); }

HistogramPlan prepareCircleSweep(const std::vector<Atom>& atoms, CircleRecords& rec, float thickness) {
    // The consecutive triples first, in sweep order: local radii and
    // consecutive minima depend on nothing else, and bound the thickness.
    for (int s = 1; s <= rec.natoms - 2; ++s)
        rec.offerConsecutive(s, analysis::circleRadius(atoms[s - 1].coords, atoms[s].coords, atoms[s + 1].coords).R);
    return planFor(thickness, thicknessBound(rec));
}

HistogramPlan prepareSphereSweep(const std::vector<Atom>& atoms, SphereRecords& rec, float thickness,
                                 const KernelSet& kernels) {
    // A batch of lanes at a time: the same radii as one by one, and for a
    // short chain a share of its whole analysis worth the batches.
    const PaddedColumns columns(atoms);
    auto offer = [&](const Quadruple& q, float R, bool) {
        rec.offerConsecutive(q[0], R);
        return true;
    };
    QuadrupleBatches batches(columns.view(), kernels, offer);
    for (int s = 1; s <= rec.natoms - 3; ++s) batches.add({s, s + 1, s + 2, s + 3});
    batches.flush();
    return planFor(thickness, thicknessBound(rec));
}

std::vector<OuterRange> shareRanges(int atoms, int width, int count) {
    std::vector<OuterRange> ranges;
    for (const Chunk& c : chunksOf(atoms, width, {1, atoms - width + 1}, count, width == 4 ? PRUNEDSPHERES : CIRCLES))
        ranges.push_back({c.first, c.last});
    return ranges;
}

CirclePiece circleShare(const std::vector<Atom>& atoms, int memory, const HistogramPlan& plan, OuterRange range,
                        const SweepSettings& settings, ProgressMeter& meter) {
    const int n = static_cast<int>(atoms.size()), threads = settings.threads;
    const KernelSet& kernels = settings.kernelSet();
    const int lanes = kernels.lanes;
    const std::vector<Chunk> chunks = piecesOf(n, 3, range, threads, CIRCLES, meter.wanted());
    OrderedMerge<CirclePiece> merge(n, memory);
    std::atomic<std::int64_t> keptTotal{0};
    const PaddedColumns columns(atoms);
    const AlignedVector<float> ceilings = circleCeilings(atoms, memory, threads);
    runParallel(
        threads, static_cast<int>(chunks.size()),
        [&](int c) {
            CirclePiece piece(n, memory);
            piece.problems.kept = settings.problemTriplesKept;
            WorkTally work(meter);
            float R[MAXLANES], cross[MAXLANES];
            std::int32_t kind[MAXLANES];
            // Most triples only count in the last bin, which a test per lane
            // finds without touching the records, and the circle certificate
            // for most batches without their radii.
            UnchangedCircles unchanged(piece, ceilings.data(), plan, n);
            for (int i = chunks[c].first; i <= chunks[c].last; ++i)
                for (int j = i + 1; j <= n - 1; ++j) {
                    if (work.stopped()) return;
                    unchanged.startRow(i, j);
                    for (int k0 = j + 1; k0 <= n; k0 += lanes) {
                        const int count = std::min(lanes, n - k0 + 1);
                        float row = 0.0f;
                        const float* thresholds = unchanged.batch(k0, row);
                        if (unchanged.known() && kernels.circlesAtLeast(atoms[i - 1].coords, atoms[j - 1].coords,
                                                                        columns.view(), k0, count, row,
                                                                        thresholds) == (2u << (count - 1)) - 1) {
                            piece.tally.counts[LASTBIN - 1] += count;
                            continue;
                        }
                        kernels.circleRadii(atoms[i - 1].coords, atoms[j - 1].coords, columns.view(), k0, count, R,
                                            kind, cross);
                        // The batch's thresholds as they stand: all lanes at once
                        // where every one is unchanged, else lane by lane in order.
                        int same = 0;
                        for (int t = 0; t < count; ++t)
                            same += kind[t] == REGULAR && reaches(R[t], std::max(row, thresholds[t]));
                        if (same == count) {
                            piece.tally.counts[LASTBIN - 1] += count;
                            continue;
                        }
                        for (int t = 0; t < count; ++t) {
                            const int k = k0 + t;
                            if (kind[t] == REGULAR && reaches(R[t], unchanged.threshold(k))) {
                                ++piece.tally.counts[LASTBIN - 1];
                                continue;
                            }
                            const std::int32_t comb[3] = {i, j, k};
                            if (kind[t] == PROBLEM) piece.problems.add({i, j, k, cross[t]});
                            const bool degenerate = kind[t] != REGULAR;
                            if (degenerate)
                                ++piece.degenerate;
                            else
                                piece.takeRadius(plan, R[t], comb, keptTotal);
                            if (const CircleMinimum m = circleMinimumOf(i, j, k); m != CircleMinimum::NONE) {
                                RunningMinima<3>& mins = m == CircleMinimum::SEPARATED ? piece.separated : piece.mixed;
                                for (int a : comb) mins.offer(a, R[t], degenerate, comb);
                            }
                            unchanged.changed(k);
                        }
                    }
                    work.add(n - j);
                }
            merge.deliver(c, std::move(piece));
        },
        meter);
    CirclePiece merged = merge.take();
    merged.keptOverflow = keptTotal.load() > KEPTRADIICAP;
    return merged;
}

void finishCircleSweep(CirclePiece& merged, CircleRecords& rec, SweepOutcome& out) {
    merged.handOver(rec.memoryRadii, rec.memoryCombinations, out);
    out.problems = std::move(merged.problems);
    rec.separatedMin = std::move(merged.separated.value);
    rec.separatedCombination = std::move(merged.separated.combo);
    rec.mixedMin = std::move(merged.mixed.value);
    rec.mixedCombination = std::move(merged.mixed.combo);
}

SpherePiece sphereShare(const std::vector<Atom>& atoms, int memory, const HistogramPlan& plan,
                        const SpherePruning& pruning, OuterRange range, const SweepSettings& settings,
                        ProgressMeter& meter) {
    const int n = static_cast<int>(atoms.size()), threads = settings.threads;
    const KernelSet& kernels = settings.kernelSet();
    const std::vector<Chunk> chunks =
        piecesOf(n, 4, range, threads, pruning.enabled ? PRUNEDSPHERES : UNPRUNEDSPHERES, meter.wanted());
    const PaddedColumns columns(atoms);
    const float inf = std::numeric_limits<float>::infinity();
    OrderedMerge<SpherePiece> merge(n, memory);
    std::atomic<std::int64_t> keptTotal{0};
    const std::uint64_t sweep = ++sweepsStarted;
    runParallel(
        threads, static_cast<int>(chunks.size()),
        [&](int c) {
            std::unique_ptr<SphereWorkspace> space = std::move(threadWorkspace);
            // A long chain's workspace is not kept for a short one.
            if (!space || (space->sweep != sweep && space->rowRest.capacity() > std::size_t(4 * n + 1024)))
                space = std::make_unique<SphereWorkspace>();
            if (space->sweep != sweep) {
                // Another sweep's: the bounds kept in ofPair are known by the
                // address of that sweep's balls, which these may now have.
                space->sweep = sweep;
                space->ofPair.pairFormedFor = nullptr;
                // (A pair's rows never leave more than n^2 / 2 last atoms.)
                space->rest.resize(
                    pruning.enabled ? std::size_t(std::min<std::int64_t>(REST, std::int64_t(n) * n / 2 + n)) : 0);
                space->rowRest.resize(n + 1);
            }
            SpherePiece piece(n, memory);
            if (pruning.enabled) piece.memory.beyondFinal = pruning.ceilingAbove.data();
            WorkTally work(meter);
            SphereRows rows(n, columns.view(), kernels, plan, piece, keptTotal, pruning.ceilingAbove.data(),
                            pruning.leastCeilingFrom.data(), space->rowSlots);
            std::vector<std::int32_t>& rest = space->rest;
            std::vector<RowRest>& rowRest = space->rowRest;
            std::int64_t skippedByBlock = 0;
            const SkipRules rules{pruning.lastBinFrom, pruning.ceilingAbove.data(), pruning.chain, pruning.blocks(),
                                  &space->ofPair};
            auto giveBack = [&]() { threadWorkspace = std::move(space); };
            for (int i = chunks[c].first; i <= chunks[c].last; ++i)
                for (int j = i + 1; j <= n - 2; ++j) {
                    if (work.stopped()) return giveBack();
                    const float ofPair =
                        pruning.enabled ? pairFloor(pruning.lastBinFrom, pruning.ceilingAbove.data(), i, j) : inf;
                    auto floorOf = [&](int k) {
                        return pruning.enabled ? rowFloor(ofPair, pruning.ceilingAbove[k - 1]) : inf;
                    };
                    for (int k = j + 1; k <= n - 1;) {
                        if (std::isinf(floorOf(k))) {
                            SphereRows::Row& row = rows.open(i, j, k, false, inf);
                            for (int l = k + 1; l <= n; ++l) rows.compute(row, l);
                            rows.close(row);
                            ++k;
                            continue;
                        }
                        // A run of rows with something to skip, decided at once
                        // within the room for their rest.
                        int end = k + 1;
                        std::int64_t room = n - k;
                        while (end <= n - 1 && !std::isinf(floorOf(end)) &&
                               room + (n - end) <= std::int64_t(rest.size()))
                            room += n - end++;
                        // Skipped: proven non-degenerate with a radius in the last
                        // bin and above the ceilings of its four atoms.
                        const std::int64_t skipped =
                            kernels.sphereSkipRows(columns.view(), i, j, k, end - 1, n, false, rules, rest.data(),
                                                   rowRest.data(), skippedByBlock);
                        piece.tally.counts[LASTBIN - 1] += skipped;
                        piece.pruned += skipped;
                        // Rows left with nothing to compute are handed on a run at a time.
                        int emptyFrom = k;
                        for (const int first = k; k < end; ++k) {
                            const RowRest& left = rowRest[k - first];
                            if (left.count == 0) continue;
                            if (emptyFrom < k) rows.skipRows({i, j, emptyFrom, k - 1, ofPair});
                            emptyFrom = k + 1;
                            SphereRows::Row& row = rows.open(i, j, k, true, floorOf(k));
                            for (int t = 0; t < left.count; ++t) rows.compute(row, rest[left.from + t]);
                            rows.close(row);
                        }
                        if (emptyFrom < end) rows.skipRows({i, j, emptyFrom, end - 1, ofPair});
                    }
                    work.add(std::int64_t(n - j) * (n - j - 1) / 2);
                }
            rows.finish();
            piece.skippedByBlock = skippedByBlock;
            giveBack();
            merge.deliver(c, std::move(piece));
        },
        meter);
    SpherePiece merged = merge.take();
    merged.keptOverflow = keptTotal.load() > KEPTRADIICAP;
    return merged;
}

bool finishSphereSweep(const std::vector<Atom>& atoms, SpherePiece& merged, SphereRecords& rec,
                       const SpherePruning& pruning, const SweepSettings& settings, SweepOutcome& out,
                       ProgressMeter& meter) {
    if (pruning.enabled && !merged.irregular &&
        !repairNonlocalMinima(atoms, merged.skippedSince, merged.lastDegenerate, merged.nonlocal,
                              settings.kernelSet(), settings.threads, out, meter))
        return false;
    merged.handOver(rec.memoryRadii, rec.memoryCombinations, out);
    replayMemoryLists(atoms, merged.replayMemory, rec.memoryRadii, rec.memoryCombinations, rec.memory,
                      settings.kernelSet(), pruning.enabled, settings.threads, meter);
    rec.nonlocalMin = std::move(merged.nonlocal.value);
    rec.nonlocalCombination = std::move(merged.nonlocal.combo);
    out.skipped = merged.pruned;
    out.skippedByBlock = merged.skippedByBlock;
    return true;
}

void circleSweepFast(const std::vector<Atom>& atoms, CircleRecords& rec, float thickness,
                     const SweepSettings& settings, SweepOutcome& out, ProgressMeter& meter) {
    const HistogramPlan plan = out.plan = prepareCircleSweep(atoms, rec, thickness);
    CirclePiece merged = circleShare(atoms, rec.memory, plan, {1, rec.natoms - 2}, settings, meter);
    finishCircleSweep(merged, rec, out);
}

void sphereSweepFast(const std::vector<Atom>& atoms, SphereRecords& rec, float thickness,
                     const SweepSettings& settings, SweepOutcome& out, ProgressMeter& meter) {
    const int n = rec.natoms;
    const HistogramPlan plan = out.plan = prepareSphereSweep(atoms, rec, thickness, settings.kernelSet());
    SpherePruning pruning = spherePruningFor(atoms, plan, rec.memory, settings);
    for (;;) {
        SpherePiece merged = sphereShare(atoms, rec.memory, plan, pruning, {1, n - 3}, settings, meter);
        if (finishSphereSweep(atoms, merged, rec, pruning, settings, out, meter)) return;
        // The skipped quadruples might have mattered: all of them again, in full.
        out.prunedSweepRepeated = true;
        pruning = SpherePruning{};
        meter.expect(combinationsOf(n, Fit::Spheres));
    }
}

}  // namespace varnholt::engine
