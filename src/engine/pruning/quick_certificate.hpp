// The quick certificate (Hadamard's bounds), for one lane and turned around
// for a ball of last atoms: the volume a whole ball must exceed; for the
// kernel files only (see lanes.hpp).
#pragma once
#include <algorithm>

#include "engine/pruning/tight_certificate.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

// The quick certificate: Hadamard's bound for all three matrices, and the
// radius at least half of the longest edge or the radius of A B C's circle,
// multiplied out (no divisions).
[[gnu::always_inline]] inline VF quickSlack(const LaneBasics& b, VF threshold, const ChainLimits& chain) {
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;
    const VF tau = clampedThreshold(threshold);
    const VF errSQ = (1 + F.g4) * F.betaSQ * b.prodSQ * 0.25f * (1 + 8 * u);  // (delta_SQ - gamma4) dmax W
    const VF errZ = (1 + F.g5) * F.betaZ * b.prodZ * 0.125f * (1 + 8 * u);    // (delta_Z - gamma5) W
    // The computed radius, at least sqrt(dmax (1 - delta_SQ) / (1 + delta_Z)) / 2
    // less roundings, must reach tau: the gain condition, whose difference
    // is lowered by the rounding of its two terms.
    const VF tau4 = 4.0f * tau * tau * (1 + 4 * u);
    const VF gainPlus = k * (1 - F.g4) * b.dmaxLow, gainMinus = tau4 * (1 + F.g5);
    const VF gain = (gainPlus - gainMinus) - 8 * u * (gainPlus + gainMinus);
    VF slack = minF(thresholdSlack(threshold), b.sixVlow);
    slack = minF(b.dmaxLow - tau4, slack);
    slack = minF(safe * (0.9f - F.g4) * b.W * b.dmaxLow - errSQ, slack);
    slack = minF(safe * (0.9f - F.g5) * b.W - errZ, slack);
    // COPLANAR: Hadamard, or its cofactors (see tight_certificate.hpp) with every
    // face's area at most sqrt(3)/4 dmax.
    const VF errC = minF(VF{} + F.betaC * chain.coplanarScale,
                         (F.etaC * 6.93f * chain.coordinateSum) * b.dmaxHigh * (1 + 4 * u) +
                             F.secondC * chain.coplanarScale);
    slack = minF(safe * 0.9f * b.sixVlow - errC, slack);
    slack = minF(gain, slack);
    return minF(safe * b.W * gain - (k * errSQ + tau4 * errZ), slack);
}

// Balls of last atoms as the quick certificate sees them: for each lane a
// ball (centre c, radius rho) that holds every atom P of a block, and the
// bounds that hold for every P in it. With dist >= |c - A| (float, from
// above), |P - A| lies in [|c - A| - rho, dist + rho]. Only the fields
// volumeNeeded reads are filled: the volume is the row's own (ballVolume).
//
// The distance |c - Q| from above (its float square errs by a few u, which
// the roots' margins cover) and the bounds of |P - Q|^2 over the ball, from
// below and above.
[[gnu::always_inline]] inline VF ballDistance(const Vector3& Q, VF cx, VF cy, VF cz, VF rho, VF& low, VF& high) {
    const VF dx = cx - Q[0], dy = cy - Q[1], dz = cz - Q[2];
    const VF square = dx * dx + dy * dy + dz * dz, d = rootAbove(square);
    const VF below = maxF(rootBelow(square) - rho * (1 + 2 * u), VF{}), above = (d + rho) * (1 + 2 * u);
    low = below * below * (1 - 4 * u), high = above * above * (1 + 4 * u);
    return d;
}

// An upper bound of the area of a triangle with squared sides x and y
// (from above) and z (within 1.01 u): half the product of two of its sides.
[[gnu::always_inline]] inline VF faceOfBalls(VF x, VF y, float z) {
    return rootAbove(minF(x * y, z * maxF(x, y))) * (0.5f * (1 + 8 * u));
}

// The third atoms lie within rhoC of C (0: C is the one third atom), and
// where runLow and runHigh are given (their run's row of BlockBalls' table),
// in one run of third atoms: its distances to the blocks bound those to C too.
LaneBasics LaneBasics::ofBalls(const Vector3& C, float rhoC, const float* runLow, const float* runHigh,
                               const RowConstants& rc, const BallsOfPair& pair, int first, VF cx, VF cy, VF cz,
                               VF rho) {
    LaneBasics b;
    VF distA, lowA, highA, lowB, highB, lowC, highC;
    __builtin_memcpy(&distA, pair.distA.data() + first, sizeof distA);
    __builtin_memcpy(&lowA, pair.lowA.data() + first, sizeof lowA);
    __builtin_memcpy(&highA, pair.highA.data() + first, sizeof highA);
    __builtin_memcpy(&lowB, pair.lowB.data() + first, sizeof lowB);
    __builtin_memcpy(&highB, pair.highB.data() + first, sizeof highB);
    __builtin_memcpy(&b.faceAB, pair.faceAB.data() + first, sizeof b.faceAB);
    ballDistance(C, cx, cy, cz, rhoC > 0.0f ? (rho + rhoC) * (1 + 2 * u) : rho, lowC, highC);
    if (runLow != nullptr) {
        VF low, high;
        __builtin_memcpy(&low, runLow + first, sizeof low);
        __builtin_memcpy(&high, runHigh + first, sizeof high);
        lowC = maxF(lowC, low), highC = minF(highC, high);
    }
    const VF lastLow = maxF(maxF(lowA, lowB), lowC), lastHigh = maxF(maxF(highA, highB), highC);
    // det SQDIST's error through its cofactors (see tightParts), with
    // p = dAB dC, q = dAC dB, r = dBC dA in their ranges over the ball:
    // |p - q - r| at most the larger of its ends, and so on; 16 u covers
    // the distances' own errors and every rounding here.
    const VF pL = lowC * rc.dAB, pH = highC * rc.dAB, qL = lowB * rc.dACLow, qH = highB * rc.dAC,
             rL = lowA * rc.dBCLow, rH = highA * rc.dBC;
    const VF spread = 16 * u * (pH + qH + rH);
    const VF e1 = maxF(pH - qL - rL, qH + rH - pL) + spread, e2 = maxF(qH - pL - rL, pH + rH - qL) + spread,
             e3 = maxF(rH - pL - qL, pH + qH - rL) + spread;
    b.dmaxLow = maxF(VF{} + rc.dFixedLow, lastLow * down);
    b.dmaxHigh = maxF(VF{} + rc.sFixed, lastHigh * up);
    b.reach = (distA * (1 + 8 * u) + rho) * (1 + 2 * u);
    const VF one = broadcast(1.0f);
    b.z1 = maxF(VF{} + rc.zAB_AC, highA * up), b.z2 = maxF(VF{} + rc.zAB_BC, highB * up);
    b.z3 = maxF(VF{} + rc.zAC_BC, highC * up), b.z4 = maxF(lastHigh * up, one);
    const VF z12 = b.z1 * b.z2, z34 = b.z3 * b.z4;
    b.prodSQ = z12 * z34 * (1 + 8 * u);
    b.prodZ = maxF(maxF(z12 * b.z3, z12 * b.z4), maxF(b.z1 * z34, b.z2 * z34)) * (1 + 8 * u);
    b.dA = highA * up, b.dB = highB * up, b.dC = highC * up;
    b.lastLow = lastLow * down;
    b.errorSQ = sqDeterminantError(b, rc, e1, e2, e3);
    // |det SQDIST| = 4 q r - (p - q - r)^2 = 4 p r - (q - p - r)^2 =
    // 4 p q - (r - p - q)^2, each from above over the ranges, with the
    // difference squared from below (spread covers the distances' errors
    // again); 128 u s^2 covers the products' errors and the roundings, as
    // in the closed form of tightParts.
    const VF m1 = maxF(maxF(pL - qH - rH, qL + rL - pH) - spread, VF{}),
             m2 = maxF(maxF(qL - pH - rH, pL + rL - qH) - spread, VF{}),
             m3 = maxF(maxF(rL - pH - qH, pL + qL - rH) - spread, VF{});
    const VF s = pH + qH + rH;
    b.sqHigh = (minF(minF(4.0f * qH * rH - m1 * m1, 4.0f * pH * rH - m2 * m2), 4.0f * pH * qH - m3 * m3) +
                128 * u * s * s) *
               (1 + 8 * u);
    return b;
}

// Six times the volume of (A, B, C, P) from below over each ball of last
// atoms: n . (P - A) = n . (c - A) + n . (P - c), the first within
// 12 u |n| |c - A| of the float dot product, the second at most |n| rho.
template <class Row>
[[gnu::always_inline]] inline VF ballVolume(const Vector3& A, const Row& rc, const BallsOfPair& pair, int first, VF cx,
                                           VF cy, VF cz, VF rho) {
    VF distA;
    __builtin_memcpy(&distA, pair.distA.data() + first, sizeof distA);
    const VF dot = rc.nx * (cx - A[0]) + rc.ny * (cy - A[1]) + rc.nz * (cz - A[2]);
    const VF dotError = 12 * u * rc.nLength * distA * (1 + 8 * u) + rc.nLength * rho * (1 + 2 * u);
    return (magnitude(dot) - dotError) * (1 - 4 * u);
}

// The squared distances of a block's atoms (the lanes) from Q, from below
// and above: each float square errs by at most 5 u (the difference, its
// square and two sums round once each), and 8 u covers that and the
// rounding of the margins' products.
struct DistanceRange {
    float low, high;
};
[[gnu::always_inline]] inline DistanceRange blockDistances(const LaneCoordinates& P, const Vector3& Q) {
    const VF dx = P.x - Q[0], dy = P.y - Q[1], dz = P.z - Q[2];
    const VF square = dx * dx + dy * dy + dz * dz;
    float least = square[0], largest = square[0];
    for (int t = 1; t < L; ++t) least = std::min(least, square[t]), largest = std::max(largest, square[t]);
    return {least * (1 - 8 * u), largest * (1 + 8 * u)};
}

// Q's squared distances over each block's own atoms, from below and above
// (lanes past the last ball: over the ball), into low and high where given,
// a whole vector of balls at a time; and the distance of each ball's centre
// from Q, from above, into `dist` where given.
void blockBoundsOf(const Vector3& Q, const ChainColumns& chain, const BlockBalls& balls, float* low, float* high,
                   float* dist) {
    for (int first = 0; first < balls.count; first += L) {
        VF cx, cy, cz, rho, lowQ, highQ;
        __builtin_memcpy(&cx, balls.x + first, sizeof cx);
        __builtin_memcpy(&cy, balls.y + first, sizeof cy);
        __builtin_memcpy(&cz, balls.z + first, sizeof cz);
        __builtin_memcpy(&rho, balls.radius + first, sizeof rho);
        const VF distQ = ballDistance(Q, cx, cy, cz, rho, lowQ, highQ);
        if (dist != nullptr) __builtin_memcpy(dist + first, &distQ, sizeof distQ);
        if (low == nullptr) continue;
        for (int t = 0; t < L && first + t < balls.count; ++t) {
            const int from = (first + t) * balls.size + 1;  // spare lanes repeat the block's last atom
            const LaneCoordinates P(chain, from, std::min(balls.size, balls.atoms - from + 1));
            const DistanceRange q = blockDistances(P, Q);
            lowQ[t] = q.low, highQ[t] = q.high;
        }
        __builtin_memcpy(low + first, &lowQ, sizeof lowQ);
        __builtin_memcpy(high + first, &highQ, sizeof highQ);
    }
}

// The parts of the balls' bounds that only A and B (positions i and j)
// decide, for every ball; nothing to do where they were formed for this
// pair and these balls, and A's part kept where only B is new. The bounds
// over the blocks' atoms are each atom's own: read from the balls' table
// where the plan formed it (for blocks of L atoms, as these rows take them).
void fillBallsOfPair(int i, int j, const Vector3& A, const Vector3& B, float dAB, const ChainColumns& chain,
                     const BlockBalls& balls, BallsOfPair& pair) {
    const bool sameBalls = pair.pairFormedFor == balls.x;
    if (sameBalls && pair.A == A && pair.B == B) return;
    const std::size_t size = std::size_t(balls.count + MAXLANES);
    for (auto* v : {&pair.distA, &pair.lowA, &pair.highA, &pair.lowB, &pair.highB, &pair.faceAB})
        if (v->size() < size) v->resize(size);
    const bool kept = balls.atomLow != nullptr;
    auto boundsOf = [&](int p, const Vector3& Q, std::vector<float>& low, std::vector<float>& high, float* dist) {
        if (!kept) return blockBoundsOf(Q, chain, balls, low.data(), high.data(), dist);
        const std::size_t row = std::size_t(p - 1) * balls.atomStride;
        std::copy_n(balls.atomLow + row, balls.atomStride, low.data());
        std::copy_n(balls.atomHigh + row, balls.atomStride, high.data());
        if (dist != nullptr) blockBoundsOf(Q, chain, balls, nullptr, nullptr, dist);
    };
    // Consecutive pairs mostly share A (the rows kernel's calls go by (i, j)).
    if (!sameBalls || pair.A != A) boundsOf(i, A, pair.lowA, pair.highA, pair.distA.data());
    pair.A = A, pair.B = B, pair.pairFormedFor = balls.x;
    boundsOf(j, B, pair.lowB, pair.highB, nullptr);
    for (int first = 0; first < balls.count; first += L) {
        VF highA, highB;
        __builtin_memcpy(&highA, pair.highA.data() + first, sizeof highA);
        __builtin_memcpy(&highB, pair.highB.data() + first, sizeof highB);
        const VF face = faceOfBalls(highA * up, highB * up, dAB);
        __builtin_memcpy(pair.faceAB.data() + first, &face, sizeof face);
    }
}

// The first-order bound of Z's determinant error that the tight
// certificate uses (see tightSlack), from the bounds that hold over a ball
// of last atoms: every face's area at most half the product of two of its
// sides, and 6 V R, the area of the triangle with sides d12 d34, d13 d24,
// d14 d23, at most sqrt(3)/4 of the largest such product squared, and
// |det SQDIST| = 16 (6 V R)^2 at most its closed form over the ball's ranges
// (ofBalls), whichever is smaller: neither needs the volume. The column
// scale c_5 takes the row scales from below: their fixed entries, or 1.
[[gnu::always_inline]] inline VF zErrorOfBalls(const LaneBasics& b, const RowConstants& rc) {
    const VF a1 = faceOfBalls(b.dB, b.dC, rc.dBC), a2 = faceOfBalls(b.dA, b.dC, rc.dAC), a3 = b.faceAB;
    const float a4 = rc.nLength * (0.5f * (1 + 2 * u));
    const float fixedLow = rc.zLow * (1 - 40 * u);
    const VF sLow = minF(VF{} + fixedLow, maxF(b.lastLow, broadcast(1.0f)));
    const VF cInv = reciprocalAbove(sLow);
    const VF p = rc.dAB * b.dC, q = rc.dAC * b.dB, r = rc.dBC * b.dA;
    const VF VR = minF(maxF(maxF(p, q), r) * (0.0722f * (1 + 40 * u)),
                       rootAbove(b.sqHigh) * ((1.0f / 24) * (1 + 4 * u)));
    const VF sqHigh = minF(576.0f * VR * VR * (1 + 8 * u), b.sqHigh);
    return zFirstOrderError(b, a1, a2, a3, a4, cInv, VR, sqHigh) * (1 + 4 * u);
}

// The quick certificate turned around for a ball of last atoms: every
// condition of quickSlack that involves the volume asks W (or 6V) to exceed
// a bound made of the ball's scale and distance bounds and the threshold,
// so that one number per ball decides its lanes. A lane whose float dot
// product n . (P - A) exceeds `needDot` in magnitude is proven by the quick
// certificate (its error, 12 u |n| |P - A|, is covered with |P - A| at most
// the ball's reach); the whole ball is proven at once where the volume's
// lower bound over the ball (ballVolume) exceeds `needSix`. Both are
// infinity where a condition without the volume fails (threshold, longest
// edge, gain): nothing of the ball is proven here. The divisions and the
// square root are covered by the `safe` factors, as quickSlack's products are.
//
// Every bound enters monotonically: distances, scales, areas and the
// threshold from above can only raise the need, (2R)^2, the distances and
// the row scales from below can only lower them. So bounds that hold for
// several rows at once (each field of RowConstants taken from its side, the
// third atoms in a ball) give a need that holds for each of those rows.
[[gnu::always_inline]] inline VF volumeNeeded(const LaneBasics& b, const RowConstants& rc, VF threshold,
                                            const ChainLimits& chain, VF& needSix) {
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;
    const float over = 1 / safe;
    const VF tau = clampedThreshold(threshold);
    const VF errSQ = (1 + F.g4) * b.errorSQ * 0.25f * (1 + 8 * u);
    const VF errZ = (1 + F.g5) * minF(F.betaZ * b.prodZ, zErrorOfBalls(b, rc)) * 0.125f * (1 + 8 * u);
    const VF tau4 = 4.0f * tau * tau * (1 + 4 * u);
    const VF gainPlus = k * (1 - F.g4) * b.dmaxLow, gainMinus = tau4 * (1 + F.g5);
    const VF gain = (gainPlus - gainMinus) - 8 * u * (gainPlus + gainMinus);
    VF ok = minF(thresholdSlack(threshold), b.dmaxLow - tau4);
    ok = minF(gain, ok);
    // W must exceed each of these (the conditions on SQDIST, Z and the gain).
    const VF positive = broadcast(0x1p-100f);  // divisors where `ok` fails anyway
    VF needW = errSQ * reciprocalAbove(maxF(safe * (0.9f - F.g4) * b.dmaxLow, positive));
    needW = maxF(needW, errZ * (1 / (safe * (0.9f - F.g5))));
    needW = maxF(needW, (k * errSQ + tau4 * errZ) * reciprocalAbove(maxF(safe * gain, positive)));
    const VF errC = minF(VF{} + F.betaC * chain.coplanarScale,
                         (F.etaC * 6.93f * chain.coordinateSum) * b.dmaxHigh * (1 + 4 * u) +
                             F.secondC * chain.coplanarScale);
    // 6V from below must exceed sqrt(W / (1 - 2u)) and COPLANAR's error bound.
    const VF six = maxF(rootAbove(needW * (over * over)) * over, errC * (over / 0.9f)) * over;
    const VF dotError = 12 * u * rc.nLength * b.reach * (1 + 2 * u);
    const VF inf = broadcast(__builtin_inff());
    needSix = ok > VF{} ? six : inf;
    return ok > VF{} ? (six * (1 / (1 - 4 * u)) + dotError) * over : inf;
}

// Bounds that hold for each of `count` consecutive rows (A, B, C, .) whose
// third atoms are at positions `firstAtom` on: RowConstants' fields each from
// the side volumeNeeded takes them (RunBounds forms them), and a ball around
// the third atoms.
struct RowsTogether {
    RowConstants bounds{};
    Vector3 centre{};
    float radius = 0.0f;  // 0: one row, whose third atom is the centre
    RowsTogether(const RowConstants& runBounds, int count, const ChainColumns& chain, int firstAtom)
        : bounds(runBounds) {
        centre = {chain.x[firstAtom - 1], chain.y[firstAtom - 1], chain.z[firstAtom - 1]};
        if (count == 1) return;
        // Around the middle of the first and last third atoms: their float
        // squared distances from it (within 6 u), the largest from above.
        const int lastAtom = firstAtom + count - 1;
        centre = {(chain.x[firstAtom - 1] + chain.x[lastAtom - 1]) * 0.5f,
                  (chain.y[firstAtom - 1] + chain.y[lastAtom - 1]) * 0.5f,
                  (chain.z[firstAtom - 1] + chain.z[lastAtom - 1]) * 0.5f};
        float largest = 0.0f;  // a run has a few atoms: one at a time
        for (int p = firstAtom; p <= lastAtom; ++p) {
            const float dx = chain.x[p - 1] - centre[0], dy = chain.y[p - 1] - centre[1],
                        dz = chain.z[p - 1] - centre[2];
            largest = std::max(largest, dx * dx + dy * dy + dz * dz);
        }
        radius = rootAbove(broadcast(largest * up))[0];
    }
};

// RowConstants' fields over the rows of a run, each from the side
// volumeNeeded takes them: the rows' lanes of their blocks (RowLanes) taken
// a block at a time, the lanes of other rows masked out. Every field is a
// number, so the order in which the largest and least are taken changes
// nothing.
struct RunBounds {
    static constexpr float INF = __builtin_inff();
    VF dAC = broadcast(-INF), dBC = broadcast(-INF), nLength = broadcast(-INF);
    VF dACLow = broadcast(INF), dBCLow = broadcast(INF), dFixedLow = broadcast(INF), zLow = broadcast(INF);
    // Lanes `from` to `to` of a block.
    [[gnu::always_inline]] void take(const RowLanes& r, VI lane, int from, int to) {
        const VI in = (lane >= from) & (lane <= to);
        const VF low = broadcast(-INF), high = broadcast(INF);
        auto maxS = [](VF a, VF b) { return a < b ? b : a; };
        auto minS = [](VF a, VF b) { return b < a ? b : a; };
        dAC = maxS(dAC, in ? r.dAC : low), dBC = maxS(dBC, in ? r.dBC : low);
        nLength = maxS(nLength, in ? r.nLength : low);
        dACLow = minS(dACLow, in ? r.dAC * (1 - 2 * u) : high), dBCLow = minS(dBCLow, in ? r.dBC * (1 - 2 * u) : high);
        dFixedLow = minS(dFixedLow, in ? r.dFixedLow : high);
        zLow = minS(zLow, in ? minS(minS(r.zAB_AC, r.zAB_BC), r.zAC_BC) : high);
    }
    // The first row's constants with the fields over the run. The row
    // scales and the longest fixed edge grow with dAB, dAC and dBC: those
    // of the largest distances are the largest (rowScales).
    RowConstants over(RowConstants first) const {
        auto largest = [](VF v) {
            float m = v[0];
            for (int t = 1; t < L; ++t) m = std::max(m, v[t]);
            return m;
        };
        auto least = [](VF v) {
            float m = v[0];
            for (int t = 1; t < L; ++t) m = std::min(m, v[t]);
            return m;
        };
        RowConstants& m = first;
        m.dAC = largest(dAC), m.dBC = largest(dBC), m.nLength = largest(nLength);
        m.dACLow = least(dACLow), m.dBCLow = least(dBCLow), m.dFixedLow = least(dFixedLow), m.zLow = least(zLow);
        const RowScales<float> scales = rowScales(m.dAB, m.dAC, m.dBC);
        m.sFixed = scales.sFixed, m.zAB_AC = scales.zAB_AC, m.zAB_BC = scales.zAB_BC, m.zAC_BC = scales.zAC_BC;
        return first;
    }
};

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
