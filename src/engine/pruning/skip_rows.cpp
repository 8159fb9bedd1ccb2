// The skipping kernels of one instruction set: a run of a pair's rows
// decided in one call (each batch of last atoms first by its ball, the rest
// by the tight certificate, what that leaves by det Z formed as the
// computation forms it), the certificates lane by lane for the tests, and
// the bounds of roots and reciprocals they rest on.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/kernels/isa_kernels.hpp"
#include "engine/pruning/exact_z.hpp"
#include "engine/pruning/lane_queues.hpp"
#include "engine/pruning/quick_certificate.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

// The lanes (A, B, C, P) of M batches that exactZSlack proves, as bits per
// batch; P by the lanes' keys, C (each lane's row's third atom) by their
// slots. Kept out of line: the eliminations need the registers to
// themselves.
template <int M>
[[gnu::noinline]] std::array<std::uint32_t, M> provenByExactZ(const Vector3& A, const Vector3& B,
                                                              const ChainColumns& chain, const RowSlots& slots,
                                                              const VI (&keys)[M], const VF (&tau)[M],
                                                              const ExactZBounds (&bounds)[M]) {
    QuadrupleDistances d[M];
    for (int m = 0; m < M; ++m)
        d[m] = QuadrupleDistances(LaneCoordinates(A), LaneCoordinates(B), thirdAtoms(slots, slotsOf(rowsOf(keys[m]))),
                                  LaneCoordinates(chain, lastsOf(keys[m])));
    VF detZ[M];
    zDeterminants<M>(d, detZ);
    std::array<std::uint32_t, M> proven;
    for (int m = 0; m < M; ++m) proven[m] = bitsAbove(exactZSlack(bounds[m], tau[m], detZ[m]), VF{});
    return proven;
}

// The squared edge, in squared threshold diameters (4 tau^2), from which a
// lane of an opened ball takes the far need (see decideRun).
constexpr float FARTHRESHOLDS = 1.1f;

// One call of the rows kernel (see sphereSkipRows): the rows (i, j, k, .),
// k = firstRow to lastRow, their lanes waiting for a certificate, and the
// steps that decide them.
struct RowsKernel {
    const ChainColumns& chain;
    const int i, j, firstRow, lastRow, last;
    const SkipRules& rules;
    std::int32_t* const rest;
    RowRest* const rows;
    std::int64_t& skippedByBlock;
    const Vector3 A, B;
    std::int64_t skipped = 0;

    // The quadruples the ball's bound leaves, in order, for the tight
    // certificate, a whole batch at a time (the quick one proves little
    // more than the ball's bound), and what that leaves for exact det Z.
    // Both queues run across the rows of the call, each lane with its row's
    // index, so that their batches fill. Lanes are taken and moved as whole
    // vectors, and appended by a compress where the instruction set has one:
    // no step branches on a count of lanes. Each queue waits for two
    // batches and proves them together: the tight certificate one batch
    // right after the other, exact det Z both interleaved, so that their
    // chains of dependent steps overlap. (Room for a batch more: a batch's
    // lanes are added whole, then the first 2 L are tested.)
    VI laneIndex;
    Queue<0, 3> tight;
    Queue<3, 3> exact;  // ExactZBounds' three
    RowSlots slots{};  // whole tables are read: no lane takes an unset slot
    // The constants of the rows whose third atoms share a batch (k / L),
    // blockFirst to blockLast, and their floors (rowFloor); the first
    // block's also give dAB, which A and B alone decide.
    const float floorOfPair;  // what i and j give every row's floor
    int blockFirst, blockLast;
    RowLanes rowBlock;
    VF blockFloors;
    float dAB;
    // The balls around the batches of last atoms, and what A and B alone
    // decide of them (formed again when the pair is not the last call's).
    // Each batch's need comes from its ball, L balls at once (decideRun).
    const BlockBalls& balls;
    BallsOfPair& pair;

    RowsKernel(const ChainColumns& chain, int i, int j, int firstRow, int lastRow, int last, const SkipRules& rules,
               std::int32_t* rest, RowRest* rows, std::int64_t& skippedByBlock)
        : chain(chain), i(i), j(j), firstRow(firstRow), lastRow(lastRow), last(last), rules(rules), rest(rest),
          rows(rows), skippedByBlock(skippedByBlock), A(point(i)), B(point(j)),
          floorOfPair(pairFloor(rules.lastBinFrom, rules.ceilingAbove, i, j)),
          blockFirst(firstRow), balls(rules.blocks), pair(*rules.ofPair) {
        for (int t = 0; t < L; ++t) laneIndex[t] = t;
        formBlock(firstRow);
        dAB = rowBlock.dAB[0];
    }

    std::int64_t decide(bool lastOnly) {
        for (int k = firstRow, from = 0; k <= lastRow; from += lastOnly ? 1 : last - k, ++k)
            rows[k - firstRow] = {from, 0};
        if (!lastOnly) fillBallsOfPair(i, j, A, B, dAB, chain, balls, pair);
        if (lastOnly)
            for (int k = firstRow; k <= lastRow; ++k) decideLast(k);
        else
            for (int k = firstRow; k <= lastRow;) k = decideRun(k);
        while (tight.count > 0) proveTight();
        finishExact();
        return skipped;
    }

    Vector3 point(int p) const { return Vector3{chain.x[p - 1], chain.y[p - 1], chain.z[p - 1]}; }

    // The block of rows from k on, into the rows' slots: whole vectors at
    // the slots of k's batch of rows (consecutive slots), each lane moved to
    // its row's slot, and the slots of the batch's other rows (before the
    // first block's first row, past the last block's last) kept as they
    // were: lanes of earlier rows may still wait there. The rows' floors
    // are rowFloor's, lane by lane.
    void formBlock(int k) {
        blockFirst = k;
        blockLast = std::min((k / L + 1) * L - 1, lastRow);
        const LaneCoordinates C(chain, k, blockLast - k + 1);
        rowBlock = rowConstantLanes(A, B, C);
        VF ceilings;
        __builtin_memcpy(&ceilings, rules.ceilingAbove + k - 1, sizeof ceilings);
        const VF ofPair = broadcast(floorOfPair);
        blockFloors = ofPair < ceilings ? ceilings : ofPair;
        freeSlotsUpTo(blockLast);  // (a run's start did; rows taken one at a time did not)
        const int shift = k % L;   // k's lane in its batch of rows
        const VI order = (laneIndex - shift) & (L - 1);
        const VI mine = (laneIndex >= shift) & (laneIndex <= shift + blockLast - k);
        auto put = [&](float* table, VF v) __attribute__((always_inline)) {
            float* at = table + (k - shift) % ROWSLOTS;
            VF held;
            __builtin_memcpy(&held, at, sizeof held);
            v = mine ? permuted(v, order) : held;
            __builtin_memcpy(at, &v, sizeof v);
        };
        put(slots.dAC, rowBlock.dAC), put(slots.dBC, rowBlock.dBC), put(slots.dFixedLow, rowBlock.dFixedLow);
        put(slots.nx, rowBlock.nx), put(slots.ny, rowBlock.ny), put(slots.nz, rowBlock.nz);
        put(slots.nLength, rowBlock.nLength), put(slots.x, C.x), put(slots.y, C.y), put(slots.z, C.z);
        put(slots.floor, blockFloors);
    }

    void toRest(int row, int l) {
        RowRest& r = rows[row - firstRow];
        rest[r.from + r.count++] = l;
    }

    // Each lane's threshold: the larger of its row's floor and its last atom's ceiling.
    [[gnu::always_inline]] VF thresholds(VI lasts, VI rowIndex) const {
        return maxF(lookup(slots.floor, slotsOf(rowIndex)), gather(rules.ceilingAbove, lasts - 1));
    }

    // What the tight certificate leaves: det Z computed as the radius
    // computation forms it, M (one or two) batches at once; the rest is
    // computed.
    template <int M>
    [[gnu::always_inline]] void proveExact() {
        VI keys[M];
        VF tau[M];
        ExactZBounds bounds[M];
        int count[M];
        for (int m = 0; m < M; ++m) {
            Queue<3, 3>::Carried v;
            count[m] = exact.take(laneIndex, keys[m], v);
            tau[m] = thresholds(lastsOf(keys[m]), rowsOf(keys[m]));
            bounds[m] = ExactZBounds{v[0], v[1], v[2]};
        }
        const std::array<std::uint32_t, M> proven = provenByExactZ<M>(A, B, chain, slots, keys, tau, bounds);
        for (int m = 0; m < M; ++m) {  // in order: the rest of a row stays in sweep order
            const std::uint32_t taken = (1u << count[m]) - 1, bits = proven[m] & taken;
            skipped += std::popcount(bits);
            for (std::uint32_t left = taken & ~bits; left != 0; left &= left - 1) {
                const int t = __builtin_ctz(left);
                toRest(rowsOf(keys[m])[t], lastsOf(keys[m])[t]);
            }
        }
    }

    // A batch less than half full costs more than computing its lanes.
    void finishExact() {
        if (exact.count > L) proveExact<2>();
        while (exact.count >= (L + 1) / 2) proveExact<1>();
        for (int t = 0; t < exact.count; ++t) toRest(exact.rowAt(t), exact.lastAt(t));
        exact.count = 0;
    }

    [[gnu::always_inline]] void proveTight() {
        VI keys;
        Queue<0>::Carried none;
        const int count = tight.take(laneIndex, keys, none);
        const VI lasts = lastsOf(keys), rowIndex = rowsOf(keys);
        const VF tau = thresholds(lasts, rowIndex);
        const LaneCoordinates P(chain, lasts);
        const LaneRows rc(slots, rowIndex, A, B, dAB);
        const LaneBasics b(A, B, rc.C, rc, P.x, P.y, P.z, rules.chain.diagonal);
        const TightParts t = tightParts(b, rc, P.x, P.y, P.z);
        const std::uint32_t taken = (1u << count) - 1, bits = bitsAbove(tightSlack(b, t, tau), VF{}) & taken;
        skipped += std::popcount(bits);
        const ExactZBounds e = exactZBounds(b, t);
        exact.append(taken & ~bits, keys, {e.conditions, e.gainPlus, e.sqHighTerm});
        if (exact.count >= 2 * L) proveExact<2>();
    }

    // Called after each append to the tight queue: two full batches go.
    [[gnu::always_inline]] void proveTightWhenFull() {
        if (tight.count >= 2 * L) proveTight(), proveTight();
    }

    // Rows up to `row` get slots; a slot is free once no lane of the row that
    // held it waits.
    void freeSlotsUpTo(int row) {
        if (row - ROWSLOTS < firstRow) return;  // no lane of this call waits from that far back
        while (tight.count > 0 && tight.oldestRow() <= row - ROWSLOTS) proveTight();
        if (exact.count > 0 && exact.oldestRow() <= row - ROWSLOTS) finishExact();
    }

    // Row k's block formed (and with it its slot); returns its lane there.
    int setRow(int k) {
        if (k % L == 0 && k > firstRow) formBlock(k);
        return k - blockFirst;
    }

    // Rows of one quadruple each: straight to the tight certificate.
    void decideLast(int k) {
        freeSlotsUpTo(k);
        setRow(k);
        tight.append(1u, keysOf(VI{} + k, VI{} + last), {});
        proveTightWhenFull();
    }

    // The rows of one run of third atoms go together (a run is one or more
    // whole batches of third atoms; every row takes the groups of balls from
    // the run's first batch on, and skips those before its own first batch).
    // The balls' needs are formed once for them, from bounds that hold for
    // each of them; each row still tests its balls' volumes and its lanes'
    // dot products itself, but a ball that any of the rows opens is read
    // once for all of them: consecutive rows open mostly the same balls.
    int decideRun(int k) {
        const int run = k / THIRDRUN, runEnd = std::min(lastRow, (run + 1) * THIRDRUN - 1),
                  rowsInRun = runEnd - k + 1;
        freeSlotsUpTo(runEnd);
        // Each row's normal, for its balls' volumes and its lanes' dot
        // products, and the bounds over the run's rows.
        struct Normal {
            float nx, ny, nz, nLength;
            float dFixedLow;  // (2R)^2 of every quadruple of the row, from below
        } rc[THIRDRUN];
        float togetherFloor = 0.0f;
        RunBounds bounds;
        RowConstants first{};  // the run's first row, set at m = 0
        for (int m = 0, from = 0; m < rowsInRun; ++m) {
            const int t = setRow(k + m);
            if (m == 0) first = RowConstants(rowBlock, t), from = t;
            rc[m] = {rowBlock.nx[t], rowBlock.ny[t], rowBlock.nz[t], rowBlock.nLength[t], rowBlock.dFixedLow[t]};
            togetherFloor = std::max(togetherFloor, blockFloors[t]);
            if (m == rowsInRun - 1 || k + m == blockLast) bounds.take(rowBlock, laneIndex, from, t), from = t + 1 - L;
        }
        const float *runLow = nullptr, *runHigh = nullptr;  // the run's distances to the blocks
        if (balls.runLow != nullptr) {
            runLow = balls.runLow + std::size_t(run) * balls.runStride;
            runHigh = balls.runHigh + std::size_t(run) * balls.runStride;
        }
        const RowsTogether together(bounds.over(first), rowsInRun, chain, k);
        // Lanes each row hands to the tight certificate; the others are proven.
        int handedOn[THIRDRUN] = {};
        // Batches of last atoms L at a time, one ball each: the whole balls
        // are counted at once, the others' lanes tested one batch at a time.
        const int firstBatch = k / L, lastBatch = (last - 1) / L;
        // Each row's first batch (the one that holds the position after its
        // third atom), counted from the run's first, and its lanes there from
        // that position on (the lanes it leaves out there: ~fromRow). The
        // balls before it are never open for the row.
        // (Zero for every row where a run is one batch, as the compiler sees.)
        int ownFirsts[THIRDRUN];
        auto ownFirst = [&](int m) __attribute__((always_inline)) { return THIRDRUN == L ? 0 : ownFirsts[m]; };
        std::uint32_t fromRow[THIRDRUN];
        for (int m = 0; m < rowsInRun; ++m) {
            ownFirsts[m] = (k + m) / L - firstBatch;
            fromRow[m] = ~((1u << (k + m - (firstBatch + ownFirst(m)) * L)) - 1);
        }
        // What the balls of a group need is one long chain of products and
        // roots; two groups' needs are formed before either group's rows
        // are decided, so that the chains overlap (four measured slower).
        // Lanes that lie far from A or B get a need of their own. (2R)^2 is
        // at least the longest squared edge, so for a lane whose squared
        // distance from A or B (from below, as LaneBasics takes it) exceeds
        // `far` (FARTHRESHOLDS times the threshold's diameter squared), the
        // ball's bounds hold with dmaxLow raised to `far`; the need they
        // give is smaller, the more so near the threshold, where the ball's
        // own lower bound of the longest edge asks for a large volume. A row
        // whose own bound of (2R)^2 (its longest fixed edge, or its face's
        // circle) exceeds `far` takes the far need for all its lanes, and for
        // its whole balls too.
        VF needDots[2], needSixes[2], farNeedDots[2], farNeedSixes[2], fars[2];
        auto ballsAt = [&](int b) __attribute__((always_inline)) {  // centres and radii of a group's balls
            std::array<VF, 4> v;
            __builtin_memcpy(&v[0], balls.x + b, sizeof v[0]);
            __builtin_memcpy(&v[1], balls.y + b, sizeof v[1]);
            __builtin_memcpy(&v[2], balls.z + b, sizeof v[2]);
            __builtin_memcpy(&v[3], balls.radius + b, sizeof v[3]);
            return v;
        };
        auto formNeeds = [&](int b, int at) __attribute__((always_inline)) {
            const auto [cx, cy, cz, rho] = ballsAt(b);
            VF ceilings;
            __builtin_memcpy(&ceilings, balls.ceiling + b, sizeof ceilings);
            LaneBasics ofBalls = LaneBasics::ofBalls(together.centre, together.radius, runLow, runHigh,
                                                     together.bounds, pair, b, cx, cy, cz, rho);
            const VF threshold = maxF(broadcast(togetherFloor), ceilings);
            needDots[at] = volumeNeeded(ofBalls, together.bounds, threshold, rules.chain, needSixes[at]);
            fars[at] = threshold * threshold * (4 * FARTHRESHOLDS);
            ofBalls.dmaxLow = maxF(ofBalls.dmaxLow, fars[at]);
            farNeedDots[at] = volumeNeeded(ofBalls, together.bounds, threshold, rules.chain, farNeedSixes[at]);
        };
        for (int b = firstBatch; b <= lastBatch; b += L) {
            const int second = (b - firstBatch) / L % 2;  // the second group of a pair
            if (second == 0) {
                formNeeds(b, 0);
                if (b + L <= lastBatch) formNeeds(b + L, 1);
            }
            const VF needDot = needDots[second], needSix = needSixes[second], farNeedDot = farNeedDots[second],
                     farNeedSix = farNeedSixes[second], far = fars[second];
            const auto [cx, cy, cz, rho] = ballsAt(b);
            const int batches = std::min(L, lastBatch - b + 1);
            const std::uint32_t inGroup = (2u << (batches - 1)) - 1;
            // Per row, the balls of the group it opens (none past the run's rows).
            std::uint32_t opensOf[THIRDRUN] = {}, farRowOf[THIRDRUN], anyOpen = 0;
            for (int m = 0; m < rowsInRun; ++m) {
                // Balls before the row's first batch hold none of its last atoms.
                const std::uint32_t before = b == firstBatch ? (1u << ownFirst(m)) - 1 : 0u;
                farRowOf[m] = bitsAbove(broadcast(rc[m].dFixedLow), far);
                const VF volume = ballVolume(A, rc[m], pair, b, cx, cy, cz, rho);
                const std::uint32_t whole =
                    (bitsAbove(volume, needSix) | (bitsAbove(volume, farNeedSix) & farRowOf[m])) & inGroup & ~before;
                // Only the row's first batch starts past its first lane (at
                // row + 1), only its last one ends before its last (at `last`).
                // (Counted by products, not branches: they would mispredict.)
                const int firstWhole = int(b == firstBatch) & int(whole >> ownFirst(m)),
                          lastWhole = int(b + batches - 1 == lastBatch) & int(whole >> (batches - 1));
                skippedByBlock += std::popcount(whole) * L - firstWhole * std::popcount(~fromRow[m]) -
                                  lastWhole * ((lastBatch + 1) * L - last);
                opensOf[m] = inGroup & ~whole & ~before;
                anyOpen |= opensOf[m];
            }
            // Each ball that some row opens is read once for all rows; the
            // lanes left of it (from each row's first lane on) go on for the
            // rows that open it, ball by ball, so that each row's lanes stay
            // in order. Which rows open a ball is gathered without a branch,
            // and a row whose lanes are all proven appends none: branches on
            // what balls and lanes do mispredict often, and cost more here
            // than the steps they save.
            for (std::uint32_t opened = anyOpen; opened != 0; opened &= opened - 1) {
                const int g = std::countr_zero(opened), l0 = (b + g) * L + 1;
                // Bit g of each row's balls, moved to the sign and read a vector of rows at a time.
                std::uint32_t rowsOpening = 0;
                for (int v = 0; v < THIRDRUN / L; ++v) {
                    typedef std::uint32_t VU __attribute__((vector_size(sizeof(VI))));
                    VU opens;
                    __builtin_memcpy(&opens, opensOf + v * L, sizeof opens);
                    rowsOpening |= bitsOf(reinterpret_cast<VI>(opens << std::uint32_t(31 - g)) < 0) << (v * L);
                }
                const LaneCoordinates P(chain, l0, L);
                const VF dx = P.x - A[0], dy = P.y - A[1], dz = P.z - A[2];
                const VF ex = P.x - B[0], ey = P.y - B[1], ez = P.z - B[2];
                // As LaneBasics bounds (2R)^2 from below by the longest edge.
                const std::uint32_t farLanes =
                    bitsAbove(maxF(dx * dx + dy * dy + dz * dz, ex * ex + ey * ey + ez * ez) * down, broadcast(far[g]));
                const std::uint32_t upTo = (2u << (std::min(l0 + L - 1, last) - l0)) - 1;
                const int q = b + g - firstBatch;  // the ball's batch, counted from the run's first
                for (std::uint32_t rows = rowsOpening; rows != 0; rows &= rows - 1) {
                    const int m = std::countr_zero(rows);
                    const VF dot = rc[m].nx * dx + rc[m].ny * dy + rc[m].nz * dz;
                    const std::uint32_t farHere = farLanes | (0u - ((farRowOf[m] >> g) & 1u));
                    const std::uint32_t left = upTo & (fromRow[m] | (0u - std::uint32_t(q != ownFirst(m)))) &
                                               ~(bitsAbove(magnitude(dot), broadcast(needDot[g])) |
                                                 (bitsAbove(magnitude(dot), broadcast(farNeedDot[g])) & farHere));
                    handedOn[m] += std::popcount(left);
                    tight.append(left, keysOf(VI{} + (k + m), laneIndex + l0), {});
                    proveTightWhenFull();
                }
            }
        }
        for (int m = 0; m < rowsInRun; ++m) skipped += last - (k + m) - handedOn[m];
        return runEnd + 1;
    }
};

}  // namespace

void rootAndReciprocalBounds(const float* x, float* rootLow, float* rootHigh, float* reciprocalLow,
                             float* reciprocalHigh) {
    VF v;
    __builtin_memcpy(&v, x, sizeof v);
    const VF r[4] = {rootBelow(v), rootAbove(v), reciprocalBelow(v), reciprocalAbove(v)};
    __builtin_memcpy(rootLow, &r[0], sizeof v);
    __builtin_memcpy(rootHigh, &r[1], sizeof v);
    __builtin_memcpy(reciprocalLow, &r[2], sizeof v);
    __builtin_memcpy(reciprocalHigh, &r[3], sizeof v);
}

void blockBounds(const Vector3& Q, const ChainColumns& chain, const BlockBalls& balls, float* low, float* high,
                 float* dist) {
    blockBoundsOf(Q, chain, balls, low, high, dist);
}

void sphereSkipMask(const Vector3& A, const Vector3& B, const Vector3& C,
                    const ChainColumns& chain, int firstLast, int count, const float* threshold, std::int32_t* skip,
                    Certificate certificate) {
    const LaneCoordinates P(chain, firstLast, count);
    // The limits of the atoms this call sees: its lanes and A, B, C.
    float x[L + 3], y[L + 3], z[L + 3];
    for (int t = 0; t < L; ++t) x[t] = P.x[t], y[t] = P.y[t], z[t] = P.z[t];
    const Vector3* fixed[3] = {&A, &B, &C};
    for (int m = 0; m < 3; ++m) x[L + m] = (*fixed[m])[0], y[L + m] = (*fixed[m])[1], z[L + m] = (*fixed[m])[2];
    const ChainLimits limits = chainLimits(ChainColumns{x, y, z}, L + 3);
    VF tau;
    __builtin_memcpy(&tau, threshold, sizeof tau);
    const RowConstants rc(A, B, C);
    const LaneBasics basics(A, B, C, rc, P.x, P.y, P.z, limits.diagonal);
    VF slack;
    if (certificate == Certificate::Quick) {
        slack = quickSlack(basics, tau, limits);
    } else if (certificate == Certificate::Tight) {
        slack = tightSlack(basics, tightParts(basics, rc, P.x, P.y, P.z), tau);
    } else {
        slack = exactZSlack(exactZBounds(basics, tightParts(basics, rc, P.x, P.y, P.z)), tau,
                            zDeterminantsOf(A, B, LaneCoordinates(C), P));
    }
    const VI proven = limits.certifiable ? slack > VF{} : VI{};
    __builtin_memcpy(skip, &proven, sizeof proven);
}

std::int64_t sphereSkipRows(const ChainColumns& chain, int i, int j, int firstRow, int lastRow, int last,
                            bool lastOnly, const SkipRules& rules, std::int32_t* rest, RowRest* rows,
                            std::int64_t& skippedByBlock) {
    RowsKernel kernel(chain, i, j, firstRow, lastRow, last, rules, rest, rows, skippedByBlock);
    return kernel.decide(lastOnly);
}

}  // namespace varnholt::engine::VARNHOLT_ISA
