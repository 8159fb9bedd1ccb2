// The certificates of certificates.hpp, evaluated in float for a vector of
// quadruples at once. Every float operation errs by at most u = 2^-24
// relative; each quantity below is pushed by an explicit margin to the side
// where it can only make the test harder.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/kernels/exact_lanes.hpp"
#include "engine/kernels/isa_kernels.hpp"
#include "engine/kernels/lanes.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

constexpr float u = 0x1p-24f;
constexpr float up = 1 + 16 * u, down = 1 - 16 * u;  // a squared distance: its 6 roundings, the matrices' own 3
constexpr float safe = 1 - 0x1p-16f;                 // the few roundings of each side of a comparison

// Square roots and reciprocals as bounds, from the instruction set's fast
// approximations where it has them (VRSQRT14PS and VRCP14PS err by less
// than 2^-14 relative, VRSQRTPS and VRCPPS by at most 1.5 2^-12), else the
// correctly rounded operations. `approx` covers that error and the rounding
// of the product that forms the root, with room to spare (at least 20 u)
// for the roundings of the expression around each use. For arguments below
// 1e37, whose reciprocals are normal numbers: the chain's limits keep every
// argument below 1e33. An upper bound of a root holds for any argument, and
// infinity gives infinity.
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
constexpr float approx = 0x1p-12f;
// (The zero-masked forms: the plain ones pass an undefined source.)
[[gnu::always_inline]] inline VF rootNear(VF x) {  // x >= 0
    const VF inRange = minF(maxF(x, broadcast(0x1p-126f)), broadcast(0x1p127f));
    return x * reinterpret_cast<VF>(_mm512_maskz_rsqrt14_ps(0xffff, reinterpret_cast<__m512>(inRange)));
}
[[gnu::always_inline]] inline VF reciprocalNear(VF x) {
    return reinterpret_cast<VF>(_mm512_maskz_rcp14_ps(0xffff, reinterpret_cast<__m512>(x)));
}
#elif defined(__AVX__) && VARNHOLT_LANES == 8
constexpr float approx = 0x1p-10f;
[[gnu::always_inline]] inline VF rootNear(VF x) {  // x >= 0
    const VF inRange = minF(maxF(x, broadcast(0x1p-126f)), broadcast(0x1p127f));
    return x * reinterpret_cast<VF>(_mm256_rsqrt_ps(reinterpret_cast<__m256>(inRange)));
}
[[gnu::always_inline]] inline VF reciprocalNear(VF x) {
    return reinterpret_cast<VF>(_mm256_rcp_ps(reinterpret_cast<__m256>(x)));
}
#else
constexpr float approx = 32 * u;
[[gnu::always_inline]] inline VF rootNear(VF x) { return squareRoots(x); }
[[gnu::always_inline]] inline VF reciprocalNear(VF x) { return 1.0f / x; }
#endif
// Below an argument of 2^-126 the root's lower bound is below the root,
// and the upper bound's 2^-60 exceeds it.
[[gnu::always_inline]] inline VF rootAbove(VF x) { return rootNear(x) * (1 + approx) + 0x1p-60f; }
[[gnu::always_inline]] inline VF rootBelow(VF x) { return rootNear(x) * (1 - approx); }
[[gnu::always_inline]] inline VF reciprocalAbove(VF x) { return reciprocalNear(x) * (1 + approx); }
[[gnu::always_inline]] inline VF reciprocalBelow(VF x) { return reciprocalNear(x) * (1 - approx); }

// The constants of the argument, formed before main by code built for the
// baseline (certificate_constants.cpp): nothing of this instruction set may
// run before the set is chosen, and a static object here would be formed by
// this set's code as the program loads.
const CertificateConstants& F = certificateConstants;

// The quantities of rows (A, B, C, .) that do not depend on their last
// atom, lane t for the row whose third atom is lane t of C, rounded to float
// where the lanes use them.
struct RowLanes {
    VF dAB, dAC, dBC;          // within 1.01 u
    VF dFixedLow, sFixed;      // (2R)^2 and the longest of them, from below; the longest from above
    VF zAB_AC, zAB_BC, zAC_BC; // row scales from the fixed entries (and Z's 1), from above
    VF nx, ny, nz, nLength;    // (B - A) x (C - A), within 1.01 u each; its length from above
    VF fx, fy, fz;             // the largest coordinate magnitudes
};

// Formed in double, lane by lane the same operations a single row would
// take, so a row's constants do not depend on the rows beside it.
[[gnu::always_inline]] inline RowLanes rowConstantLanes(const Vector3& A, const Vector3& B, const LaneCoordinates& C) {
    // As std::max and std::min take them.
    auto maxD = [](VD a, VD b) { return a < b ? b : a; };
    auto minD = [](VD a, VD b) { return b < a ? b : a; };
    auto maxS = [](VF a, VF b) { return a < b ? b : a; };
    auto sq = [](VD a, VD b, VD c) { return a * a + b * b + c * c; };
    const VD ax = wideBroadcast(A[0]), ay = wideBroadcast(A[1]), az = wideBroadcast(A[2]);
    const VD bx = wideBroadcast(B[0]), by = wideBroadcast(B[1]), bz = wideBroadcast(B[2]);
    const VD cx = widen(C.x), cy = widen(C.y), cz = widen(C.z);
    // Squared distances; double differences of floats are exact.
    const VD ab = sq(ax - bx, ay - by, az - bz), ac = sq(ax - cx, ay - cy, az - cz), bc = sq(bx - cx, by - cy, bz - cz);
    const VD fixed = maxD(maxD(ab, ac), bc);
    const VD e1x = bx - ax, e1y = by - ay, e1z = bz - az;
    const VD e2x = cx - ax, e2y = cy - ay, e2z = cz - az;
    const VD x = e1y * e2z - e1z * e2y, y = e1z * e2x - e1x * e2z, z = e1x * e2y - e1y * e2x;
    RowLanes r;
    r.dAB = narrow(ab), r.dAC = narrow(ac), r.dBC = narrow(bc);
    // A circumsphere holds the circumcircle of each face, so (2R)^2 is at
    // least the squared diameter of A B C's circle, dAB dAC dBC / |n|^2.
    // Every double here errs by a few 2^-53 relative to |e1| |e2|; where
    // |n|^2 exceeds 1e-8 |e1|^2 |e2|^2, the quotient errs by less than
    // 1e-9 relative. Capped at the chain's largest squared distance,
    // which keeps every product of the certificates as far from overflow
    // as the longest edge did. (Lanes whose |n| is too small divide by
    // what they then drop.)
    const VD n2 = x * x + y * y + z * z;
    const VD quotient = minD(ab * ac * bc / (n2 > 0.0 ? n2 : 1.0) * (1 - 1e-9), VD{} + 1e8);
    const VD diameter = n2 > 1e-8 * ab * ac ? quotient : VD{};
    r.dFixedLow = narrow(maxD(fixed, diameter)) * (1 - 2 * u), r.sFixed = narrow(fixed) * up;
    const VF one = broadcast(1.0f);
    r.zAB_AC = maxS(narrow(maxD(ab, ac)) * up, one), r.zAB_BC = maxS(narrow(maxD(ab, bc)) * up, one);
    r.zAC_BC = maxS(narrow(maxD(ac, bc)) * up, one);
    r.nx = narrow(x), r.ny = narrow(y), r.nz = narrow(z);
    VD length;
    for (int t = 0; t < L; ++t) length[t] = std::sqrt(n2[t]);
    r.nLength = narrow(length) * (1 + 4 * u);
    r.fx = maxS(maxS(broadcast(std::fabs(A[0])), broadcast(std::fabs(B[0]))), magnitude(C.x));
    r.fy = maxS(maxS(broadcast(std::fabs(A[1])), broadcast(std::fabs(B[1]))), magnitude(C.y));
    r.fz = maxS(maxS(broadcast(std::fabs(A[2])), broadcast(std::fabs(B[2]))), magnitude(C.z));
    return r;
}

// The quantities of one row (A, B, C, .) that do not depend on its last
// atom (see RowLanes).
struct RowConstants {
    float dAB, dAC, dBC, dFixedLow, sFixed, zAB_AC, zAB_BC, zAC_BC, nx, ny, nz, nLength, fx, fy, fz;
    float zLow;            // the smallest of the three row scales
    float dACLow, dBCLow;  // dAC and dBC from below
    RowConstants() = default;
    // Lane t of rows formed side by side.
    RowConstants(const RowLanes& r, int t)
        : dAB(r.dAB[t]), dAC(r.dAC[t]), dBC(r.dBC[t]), dFixedLow(r.dFixedLow[t]), sFixed(r.sFixed[t]),
          zAB_AC(r.zAB_AC[t]), zAB_BC(r.zAB_BC[t]), zAC_BC(r.zAC_BC[t]), nx(r.nx[t]), ny(r.ny[t]), nz(r.nz[t]),
          nLength(r.nLength[t]), fx(r.fx[t]), fy(r.fy[t]), fz(r.fz[t]),
          zLow(std::min(std::min(zAB_AC, zAB_BC), zAC_BC)), dACLow(dAC * (1 - 2 * u)), dBCLow(dBC * (1 - 2 * u)) {}
    RowConstants(const Vector3& A, const Vector3& B, const Vector3& C)
        : RowConstants(rowConstantLanes(A, B, LaneCoordinates(C)), 0) {}
};

// What both certificates need of the quadruples (A, B, C, P) in the lanes.
// The chain's own limits (chainLimits) keep every distance below 1e8 A^2 and
// every coordinate below 1e6 A, far from overflow and underflow.
struct LaneBasics {
    VF dA, dB, dC;          // |P - A|^2 ..., within 6 u of the exact values (balls: from above)
    VF dmaxLow, dmaxHigh;   // (2R)^2 from below (at least the longest squared edge); that edge from above
    VF dot, dotError;       // six times the signed volume, and a bound of its error
    VF sixVlow, W;          // 6 V and (6 V)^2 from below
    VF z1, z2, z3, z4;      // the row scales of Z, from above; also bound those of SQDIST
    VF prodSQ, prodZ;       // the scale products of SQDIST and Z, from above
    VF reach;               // balls only: no atom of the ball lies further from A
    VF lastLow;             // balls only: max(|P - A|^2, |P - B|^2, |P - C|^2) from below
    VF faceAB;              // balls only: the area of the face A B P from above
    VF errorSQ;             // balls only: det SQDIST's rounding error from above (see ofBalls)
    VF sqHigh;              // balls only: |det SQDIST| from above (see ofBalls)

    LaneBasics() = default;
    static LaneBasics ofBalls(const Vector3& C, float rhoC, const float* runLow, const float* runHigh,
                              const RowConstants& rc, const BallsOfPair& pair, int first, VF cx, VF cy, VF cz,
                              VF rho);

    // `diagonal` bounds every distance between two atoms of the chain from
    // above. C and the row's constants: one row's, or each lane's own.
    template <class Point, class Row>
    [[gnu::always_inline]] LaneBasics(const Vector3& A, const Vector3& B, const Point& C, const Row& rc, VF px, VF py,
                                      VF pz, float diagonal) {
        const VF ax = px - A[0], ay = py - A[1], az = pz - A[2];
        const VF bx = px - B[0], by = py - B[1], bz = pz - B[2];
        const VF cx = px - C[0], cy = py - C[1], cz = pz - C[2];
        dA = ax * ax + ay * ay + az * az, dB = bx * bx + by * by + bz * bz, dC = cx * cx + cy * cy + cz * cz;
        const VF dLast = maxF(maxF(dA, dB), dC);
        dmaxLow = maxF(VF{} + rc.dFixedLow, dLast * down);
        dmaxHigh = maxF(VF{} + rc.sFixed, dLast * up);

        // The dot product of the face normal with the edge to the last atom
        // errs by at most 12 u |n| |a| (roundings of the differences, the
        // normal, the products and the sums), and |a| is at most the
        // chain's diagonal.
        dot = rc.nx * ax + rc.ny * ay + rc.nz * az;
        dotError = VF{} + 12 * u * rc.nLength * diagonal * (1 + 2 * u);
        sixVlow = (magnitude(dot) - dotError) * (1 - 4 * u);
        W = sixVlow * sixVlow * (1 - 2 * u);

        const VF one = broadcast(1.0f);
        z1 = maxF(VF{} + rc.zAB_AC, dA * up), z2 = maxF(VF{} + rc.zAB_BC, dB * up);
        z3 = maxF(VF{} + rc.zAC_BC, dC * up), z4 = maxF(dLast * up, one);
        const VF z12 = z1 * z2, z34 = z3 * z4;
        prodSQ = z12 * z34 * (1 + 8 * u);
        prodZ = maxF(maxF(z12 * z3, z12 * z4), maxF(z1 * z34, z2 * z34)) * (1 + 8 * u);  // the three largest
    }
};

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

// det SQDIST's rounding error from above: the smaller of Hadamard's bound
// and the cofactors' (see tightParts), from |p - q - r|, |q - p - r| and
// |r - p - q| from above and the distances and row scales from above (the
// distances within 6 u: at most three in a product, and the sums' roundings
// are covered by 64 u).
template <class Row>
[[gnu::always_inline]] inline VF sqDeterminantError(const LaneBasics& b, const Row& rc, VF e1, VF e2, VF e3) {
    const VF row1 = 2.0f * rc.dBC * b.dB * b.dC + b.dC * e1 + b.dB * e2 + rc.dBC * e3,
             row2 = 2.0f * rc.dAC * b.dA * b.dC + b.dC * e1 + rc.dAC * e2 + b.dA * e3,
             row3 = 2.0f * rc.dAB * b.dA * b.dB + rc.dAB * e1 + b.dB * e2 + b.dA * e3,
             row4 = 2.0f * rc.dAB * rc.dAC * rc.dBC + rc.dAB * e1 + rc.dAC * e2 + rc.dBC * e3;
    const VF firstOrder = (b.z1 * row1 + b.z2 * row2 + b.z3 * row3 + b.z4 * row4) * (1 + 64 * u);
    return minF(F.betaSQ * b.prodSQ, F.etaSQ * firstOrder + F.secondSQ * b.prodSQ);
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
[[gnu::always_inline]] inline VF ballVolume(const Vector3& A, const RowConstants& rc, const BallsOfPair& pair,
                                           int first, VF cx, VF cy, VF cz, VF rho) {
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

// The parts of the balls' bounds that only A and B decide, for every ball.
void fillBallsOfPair(const Vector3& A, const Vector3& B, float dAB, const ChainColumns& chain,
                     const BlockBalls& balls, BallsOfPair& pair) {
    const std::size_t size = std::size_t(balls.count + MAXLANES);
    for (auto* v : {&pair.distA, &pair.lowA, &pair.highA, &pair.lowB, &pair.highB, &pair.faceAB})
        if (v->size() < size) v->resize(size);
    pair.A = A, pair.B = B;
    for (int first = 0; first < balls.count; first += L) {
        VF cx, cy, cz, rho, lowA, highA, lowB, highB;
        __builtin_memcpy(&cx, balls.x + first, sizeof cx);
        __builtin_memcpy(&cy, balls.y + first, sizeof cy);
        __builtin_memcpy(&cz, balls.z + first, sizeof cz);
        __builtin_memcpy(&rho, balls.radius + first, sizeof rho);
        // The balls' bounds stay in the lanes past the last ball.
        const VF distA = ballDistance(A, cx, cy, cz, rho, lowA, highA);
        ballDistance(B, cx, cy, cz, rho, lowB, highB);
        for (int t = 0; t < L && first + t < balls.count; ++t) {
            const int from = (first + t) * balls.size + 1;  // spare lanes repeat the block's last atom
            const LaneCoordinates P(chain, from, std::min(balls.size, balls.atoms - from + 1));
            const DistanceRange a = blockDistances(P, A), b = blockDistances(P, B);
            lowA[t] = a.low, highA[t] = a.high, lowB[t] = b.low, highB[t] = b.high;
        }
        const VF face = faceOfBalls(highA * up, highB * up, dAB);
        __builtin_memcpy(pair.distA.data() + first, &distA, sizeof distA);
        __builtin_memcpy(pair.lowA.data() + first, &lowA, sizeof lowA);
        __builtin_memcpy(pair.highA.data() + first, &highA, sizeof highA);
        __builtin_memcpy(pair.lowB.data() + first, &lowB, sizeof lowB);
        __builtin_memcpy(pair.highB.data() + first, &highB, sizeof highB);
        __builtin_memcpy(pair.faceAB.data() + first, &face, sizeof face);
    }
}

// The certificates give a slack per lane that is positive exactly where all
// conditions of the proof hold: the smallest of the conditions' own slacks
// (a > b as a - b > 0, which is exact for floats). Within the chain's limits
// and with thresholds below 1e15 every slack is a number (never NaN),
// so taking the minimum loses no condition. Mask operations are avoided on
// purpose: this compiler splits combined vector masks into single lanes.

// Thresholds as the certificates use them: a threshold of 1e15 A or more
// (infinity: never skip) cannot be proven, and the clamp keeps its square
// finite.
[[gnu::always_inline]] inline VF clampedThreshold(VF tau) { return minF(tau, broadcast(1e15f)); }
[[gnu::always_inline]] inline VF thresholdSlack(VF tau) { return 1e15f - tau; }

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
    // COPLANAR: Hadamard, or its cofactors (see coplanarError) with every
    // face's area at most sqrt(3)/4 dmax.
    const VF errC = minF(VF{} + F.betaC * chain.coplanarScale,
                         (F.etaC * 6.93f * chain.coordinateSum) * b.dmaxHigh * (1 + 4 * u) +
                             F.secondC * chain.coplanarScale);
    slack = minF(safe * 0.9f * b.sixVlow - errC, slack);
    slack = minF(gain, slack);
    return minF(safe * b.W * gain - (k * errSQ + tau4 * errZ), slack);
}

// Z's determinant error to first order through its cofactors (see
// tightSlack), from the faces' areas a1..a4, the row scales, c_5 (cInv), a
// bound of V R and one of |det SQDIST|, each column's error with its own
// eta; the terms with two or more error rows by Hadamard.
template <class Area>
[[gnu::always_inline]] inline VF zFirstOrderError(const LaneBasics& b, VF a1, VF a2, VF a3, Area a4, VF cInv, VF VR,
                                                 VF sqHigh) {
    const float* eta = F.etaZ;
    const VF onesColumn = cInv * eta[4];
    const VF firstOrder = (16.0f * (b.z1 * a1 + b.z2 * a2 + b.z3 * a3 + b.z4 * a4) *
                               (eta[0] * a1 + eta[1] * a2 + eta[2] * a3 + eta[3] * a4) +
                           96.0f * VR * ((b.z1 * onesColumn + eta[0]) * a1 + (b.z2 * onesColumn + eta[1]) * a2 +
                                         (b.z3 * onesColumn + eta[2]) * a3 + (b.z4 * onesColumn + eta[3]) * a4) +
                           sqHigh * onesColumn) *
                          (1 + 32 * u);
    return firstOrder + F.secondZ * b.prodZ;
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

// Bounds that hold for each of `count` consecutive rows (A, B, C, .), whose
// constants are `rows` and whose third atoms are at positions `firstAtom`
// on: RowConstants' fields each from the side volumeNeeded takes them, and a
// ball around the third atoms.
struct RowsTogether {
    RowConstants bounds{};
    Vector3 centre{};
    float radius = 0.0f;  // 0: one row, whose third atom is the centre
    RowsTogether(const RowConstants* rows, int count, const ChainColumns& chain, int firstAtom) {
        bounds = rows[0];
        centre = {chain.x[firstAtom - 1], chain.y[firstAtom - 1], chain.z[firstAtom - 1]};
        if (count == 1) return;
        RowConstants& m = bounds;
        for (int t = 1; t < count; ++t) {
            const RowConstants& r = rows[t];
            m.dAC = std::max(m.dAC, r.dAC), m.dBC = std::max(m.dBC, r.dBC);
            m.dACLow = std::min(m.dACLow, r.dACLow), m.dBCLow = std::min(m.dBCLow, r.dBCLow);
            m.dFixedLow = std::min(m.dFixedLow, r.dFixedLow), m.sFixed = std::max(m.sFixed, r.sFixed);
            m.zAB_AC = std::max(m.zAB_AC, r.zAB_AC), m.zAB_BC = std::max(m.zAB_BC, r.zAB_BC);
            m.zAC_BC = std::max(m.zAC_BC, r.zAC_BC), m.zLow = std::min(m.zLow, r.zLow);
            m.nLength = std::max(m.nLength, r.nLength);
        }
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

// An upper bound of the area of a triangle with squared sides x and y
// (lanes, within 16 u of the exact values) and z (within 1.01 u): by Heron,
// 16 area^2 = 4xy - (x + y - z)^2. Its monomials add up to at most
// (x + y + z)^2 =: s^2; the errors of x, y, z move it by at most 33 u s^2,
// and its evaluation errs by at most 8 u s^2, so 128 u s^2 covers both.
template <class Side>
[[gnu::always_inline]] inline VF areaAbove(VF x, VF y, Side z) {
    const VF e = (x + y) - z, s = (x + y) + z;
    const VF h = 4.0f * x * y - e * e + 128 * u * s * s;
    return rootAbove(maxF(h, VF{})) * (0.25f * (1 + 4 * u));
}

// The tight certificate. Z's determinant error is bounded to first order by
// its cofactors, which for a tetrahedron are known in closed form (faces of
// area a_i, circumradius R, barycentric gradients g_i with |g_i| = a_i / 3V):
//   cof_ij = -144 V^2 g_i . g_j, so |cof_ij| <= 16 a_i a_j (i, j <= 4);
//   cof_i5 = 288 V^2 lambda_i, lambda_i the barycentric coordinates of the
//     centre, |lambda_i| <= R a_i / 3V, so |cof_i5| <= 96 V R a_i, and
//     6 V R is the area of the triangle with sides d12 d34, d13 d24,
//     d14 d23, so V R <= sqrt(3)/24 max(d12^2 d34^2, ...);
//   cof_55 = det SQDIST.
// With |E_ij| <= eta_j S_i c_j (c_j = 1 for j <= 4, c_5 = 1 / min S_i,
// S_5 = 1; column j is eliminated in step j, so its eta_j grows with j, see
// etaColumn) the terms with one error row add up to at most
//   16 sum S_i a_i sum eta_j a_j + 96 V R sum (eta_5 S_i c_5 + eta_i) a_i
//   + eta_5 c_5 |cof_55|,
// and those with two or more error rows to at most secondZ prod S prod c
// (Hadamard). The determinant of SQDIST is bounded in closed form: with the
// products of opposite squared edges p, q, r it is
// p^2 + q^2 + r^2 - 2(pq + qr + rp) = (p - q - r)^2 - 4qr, whose monomials
// add up to (p + q + r)^2; p, q, r are within 34 u of the exact products,
// which moves it by at most 69 u (p + q + r)^2, and its evaluation errs by at
// most 9 u (p + q + r)^2. Its rounding error is bounded to first order by
// its cofactors too, which are known in closed form (atoms 1..4, squared
// distances D_ij, p = D12 D34, q = D13 D24, r = D14 D23): off the diagonal
// half the derivative of that form, cof_12 = D34 (p - q - r),
// cof_34 = D12 (p - q - r), cof_13 = D24 (q - p - r), cof_14 = D23 (r - p - q)
// and so on; on the diagonal the determinant of the other three atoms'
// distances, cof_11 = 2 D23 D24 D34. With |E_ij| <= eta S_i (c_j <= 1) the
// terms with one error row add up to at most eta sum_i S_i sum_j |cof_ij|,
// those with two or more to at most secondSQ prod S; the smaller of that
// and Hadamard's bound is taken.
// The radius is at least half the longest edge and
// at least the radius of A B C's circle, and R^2 = |det SQDIST| / (16 (6V)^2).
// COPLANAR (coordinate rows x, y, z over the four atoms, then a row of ones;
// row scales S_x, S_y, S_z, the largest coordinate magnitudes, and 1; column
// scales 1) has cofactors of closed form too: for a coordinate row, twice the
// area of the face opposite the column's atom projected on the other two
// axes, so at most 2 a_j; for the row of ones, the determinant of the other
// three atoms' coordinates, 2 a_j times the distance of their plane from the
// origin, at most 2 a_j (S_x + S_y + S_z). Its first-order error is then at
// most eta 4 (S_x + S_y + S_z) sum a_j, a bound that does not grow with the
// cube of the coordinates as Hadamard's does: chains far from the origin
// stay certifiable.
// What the tight certificate bounds per lane besides Z: SQDIST by its
// closed form, the face areas, and COPLANAR's error.
struct TightParts {
    VF p, q, r;                // products of opposite squared edges
    VF sqLow, sqHigh, sqBelow; // |det SQDIST| from below (closed form) and above; sqBelow also by (2R)^2 from below
    VF deltaSQ;                // the relative error of computed det SQDIST
    VF a1, a2, a3, a4;         // face areas from above (a4: the row's face)
    VF errC;                   // COPLANAR's determinant error
};

template <class Row>
[[gnu::always_inline]] inline TightParts tightParts(const LaneBasics& b, const Row& rc, VF px, VF py, VF pz) {
    TightParts t;
    const VF tiny = broadcast(0x1p-126f);  // keeps divisors positive
    t.p = rc.dAB * b.dC, t.q = rc.dAC * b.dB, t.r = rc.dBC * b.dA;
    const VF e = (t.p - t.q) - t.r, s = (t.p + t.q + t.r) * (1 + 4 * u);
    const VF closed = magnitude(e * e - 4.0f * t.q * t.r), closedError = 128 * u * s * s;
    t.sqLow = (closed - closedError) * (1 - 2 * u), t.sqHigh = (closed + closedError) * (1 + 2 * u);
    t.sqBelow = maxF(4.0f * b.dmaxLow * b.W * (1 - 4 * u), t.sqLow);  // 16 R^2 (6V)^2, R^2 >= dmaxLow / 4
    // |p - q - r| and the others from above (p, q, r within 34 u, and the
    // differences' roundings).
    const VF e1 = magnitude(e) + 64 * u * s, e2 = magnitude((t.q - t.p) - t.r) + 64 * u * s,
             e3 = magnitude((t.r - t.p) - t.q) + 64 * u * s;
    const VF errorSQ = sqDeterminantError(b, rc, e1, e2, e3);
    t.deltaSQ =
        (F.g4 + (1 + F.g4) * errorSQ * (1 + 8 * u) * reciprocalAbove(maxF(t.sqBelow, tiny)) * (1 + 4 * u)) *
        (1 + 2 * u);
    t.a1 = areaAbove(b.dB, b.dC, rc.dBC), t.a2 = areaAbove(b.dA, b.dC, rc.dAC), t.a3 = areaAbove(b.dA, b.dB, rc.dAB);
    t.a4 = VF{} + rc.nLength * (0.5f * (1 + 2 * u));
    const VF sx = maxF(VF{} + rc.fx, magnitude(px)), sy = maxF(VF{} + rc.fy, magnitude(py)),
             sz = maxF(VF{} + rc.fz, magnitude(pz));
    const VF scaleC = sx * sy * sz * (1 + 8 * u);
    t.errC = minF(F.betaC * scaleC,
                  F.etaC * 4.0f * (sx + sy + sz) * (t.a1 + t.a2 + t.a3 + t.a4) * (1 + 8 * u) + F.secondC * scaleC);
    return t;
}

[[gnu::always_inline]] inline VF tightSlack(const LaneBasics& b, const TightParts& t, VF threshold) {
    const VF tiny = broadcast(0x1p-126f);  // keeps divisors positive
    const VF cInv = reciprocalAbove(minF(minF(b.z1, b.z2), minF(b.z3, b.z4)) * (1 - 32 * u));
    // 6 V R is also a quarter of the root of |det SQDIST|, which sqHigh bounds.
    const VF VR = minF(maxF(maxF(t.p, t.q), t.r) * (0.0722f * (1 + 40 * u)),
                       rootAbove(t.sqHigh) * ((1.0f / 24) * (1 + 4 * u)));
    const VF errorZ =
        minF(F.betaZ * b.prodZ, zFirstOrderError(b, t.a1, t.a2, t.a3, t.a4, cInv, VR, t.sqHigh)) * (1 + 4 * u);
    // det Z = 8 (6V)^2; a W of zero makes deltaZ infinite.
    const VF deltaZ = (F.g5 + (1 + F.g5) * errorZ * reciprocalAbove(8.0f * b.W) * (1 + 4 * u)) * (1 + 2 * u);

    // The radius: R^2 at least R2low; computed, at least
    // R^2 (1 - deltaSQ) / (1 + deltaZ) less roundings (k). Clamped where
    // the other conditions fail anyway, so that no product is 0 * infinity.
    const VF sixVhigh = (magnitude(b.dot) + b.dotError) * (1 + 4 * u);
    const VF R2low = minF(maxF(b.dmaxLow * 0.25f,
                               t.sqLow * reciprocalBelow(maxF(16.0f * sixVhigh * sixVhigh * (1 + 4 * u), tiny)) *
                                   (1 - 2 * u)),
                          broadcast(1e30f));
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;
    const VF tau = clampedThreshold(threshold);
    const VF two = broadcast(2.0f);
    const VF gainPlus = k * R2low * (1.0f - minF(t.deltaSQ, two)),
             gainMinus = tau * tau * (1.0f + minF(deltaZ, two)) * (1 + 8 * u);

    VF slack = minF(thresholdSlack(threshold), b.W);
    slack = minF(t.sqBelow, slack);
    slack = minF(0.9f * safe - deltaZ, slack);
    slack = minF(0.9f * safe - t.deltaSQ, slack);
    slack = minF(safe * 0.9f * b.sixVlow - t.errC, slack);
    return minF(gainPlus - gainMinus, slack);
}

// For the lanes the tight certificate leaves (mostly flat ones with a large
// radius, where Z's error bound is what fails): det Z as the computation
// itself forms it (the same floats, the same operations), so that its
// rounding needs no bound. A tetrahedron's squared-distance matrix has one
// positive eigenvalue and three negative ones, so det SQDIST < 0; computed
// within a relative deltaSQ < 1 it keeps that sign, and with det Z computed
// positive and COPLANAR's determinant proven non-zero as in the tight
// certificate, the computed squared radius -det SQDIST / (2 det Z) is
// positive and at least |det SQDIST| (1 - deltaSQ) / (2 det Z) less a few
// roundings (the quotient in double, then the rounding to float and the
// square root in float: k covers them).
//
// What that needs of a lane besides det Z and the threshold, from the tight
// certificate's bounds (which the rows kernel hands on with the lane): the
// conditions without either, the gain's positive term, and |det SQDIST|
// from above as the finiteness condition takes it.
struct ExactZBounds {
    VF conditions, gainPlus, sqHighTerm;
};
[[gnu::always_inline]] inline ExactZBounds exactZBounds(const LaneBasics& b, const TightParts& t) {
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;
    const VF two = broadcast(2.0f);
    VF conditions = minF(t.sqBelow, b.W);
    conditions = minF(0.9f * safe - t.deltaSQ, conditions);
    conditions = minF(safe * 0.9f * b.sixVlow - t.errC, conditions);
    return {conditions, k * t.sqBelow * (1.0f - minF(t.deltaSQ, two)),
            t.sqHigh * (1.0f + minF(t.deltaSQ, two)) * (1 + 8 * u)};
}

[[gnu::always_inline]] inline VF exactZSlack(const ExactZBounds& e, VF threshold, VF detZ) {
    const VF tau = clampedThreshold(threshold);
    const VF gainMinus = 2.0f * detZ * tau * tau * (1 + 8 * u);
    VF slack = minF(thresholdSlack(threshold), e.conditions);
    slack = minF(e.gainPlus - gainMinus, slack);
    // And finite: a squared radius that overflows would be no radius the
    // records take as they take the others.
    slack = minF(2e37f * detZ - e.sqHighTerm, slack);
    return detZ > VF{} ? slack : broadcast(-1.0f);
}

// det Z of the quadruples (A, B, C, P) as the radius computation forms it.
[[gnu::always_inline]] inline VF zDeterminantsOf(const Vector3& A, const Vector3& B, const LaneCoordinates& C,
                                                const LaneCoordinates& P) {
    return zDeterminants(QuadrupleDistances(LaneCoordinates(A), LaneCoordinates(B), C, P));
}

// The constants of the rows whose lanes wait in the queues of sphereSkipRows,
// by slot: a row's index in the call modulo ROWSLOTS.
constexpr int ROWSLOTS = 32;
static_assert(ROWSLOTS >= THIRDRUN, "the rows of a run hold slots at once");
static_assert(THIRDRUN % L == 0, "a run of third atoms is made of whole batches");
struct RowSlots {
    float dAC[ROWSLOTS], dBC[ROWSLOTS], dFixedLow[ROWSLOTS], sFixed[ROWSLOTS], zAB_AC[ROWSLOTS], zAB_BC[ROWSLOTS],
        zAC_BC[ROWSLOTS], nx[ROWSLOTS], ny[ROWSLOTS], nz[ROWSLOTS], nLength[ROWSLOTS], fx[ROWSLOTS], fy[ROWSLOTS],
        fz[ROWSLOTS];
    float x[ROWSLOTS], y[ROWSLOTS], z[ROWSLOTS];  // the row's third atom
    float floor[ROWSLOTS];                         // what its skipped quadruples reach (rowFloor)
    void set(int slot, const Vector3& C, const RowConstants& rc, float rowFloor) {
        dAC[slot] = rc.dAC, dBC[slot] = rc.dBC, dFixedLow[slot] = rc.dFixedLow, sFixed[slot] = rc.sFixed;
        zAB_AC[slot] = rc.zAB_AC, zAB_BC[slot] = rc.zAB_BC, zAC_BC[slot] = rc.zAC_BC;
        nx[slot] = rc.nx, ny[slot] = rc.ny, nz[slot] = rc.nz, nLength[slot] = rc.nLength;
        fx[slot] = rc.fx, fy[slot] = rc.fy, fz[slot] = rc.fz;
        x[slot] = C[0], y[slot] = C[1], z[slot] = C[2];
        floor[slot] = rowFloor;
    }
};

// Lane t: table[slot[t]] (slots below ROWSLOTS).
static_assert(ROWSLOTS == 32, "a lookup reads two vectors of 16 with AVX-512");
template <class T>
[[gnu::always_inline]] inline auto lookup(const T* table, VI slot) {
    using Lanes = std::conditional_t<std::is_same_v<T, float>, VF, VI>;
    Lanes out;
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    const __m512i low = _mm512_loadu_si512(table), high = _mm512_loadu_si512(table + 16);
    const __m512i picked = _mm512_permutex2var_epi32(low, reinterpret_cast<__m512i>(slot), high);
    __builtin_memcpy(&out, &picked, sizeof out);
#else
    for (int t = 0; t < L; ++t) out[t] = table[slot[t]];
#endif
    return out;
}

// The slot of each lane's row, from the row's index in the call.
[[gnu::always_inline]] inline VI slotsOf(VI rows) { return rows & (ROWSLOTS - 1); }

// Each lane's row's third atom, by the lanes' slots.
[[gnu::always_inline]] inline LaneCoordinates thirdAtoms(const RowSlots& s, VI slot) {
    return LaneCoordinates(lookup(s.x, slot), lookup(s.y, slot), lookup(s.z, slot));
}

// Each lane's row, found by its index in the call: its third atom C, and
// the constants RowConstants holds for one row.
struct LaneRows {
    LaneCoordinates C;
    float dAB;
    VF dAC, dBC, dFixedLow, sFixed, zAB_AC, zAB_BC, zAC_BC, nx, ny, nz, nLength, fx, fy, fz;
    [[gnu::always_inline]] LaneRows(const RowSlots& s, VI rows, float ab) : LaneRows(s, ab, slotsOf(rows)) {}

private:
    [[gnu::always_inline]] LaneRows(const RowSlots& s, float ab, VI slot)
        : C(thirdAtoms(s, slot)), dAB(ab), dAC(lookup(s.dAC, slot)), dBC(lookup(s.dBC, slot)),
          dFixedLow(lookup(s.dFixedLow, slot)), sFixed(lookup(s.sFixed, slot)), zAB_AC(lookup(s.zAB_AC, slot)),
          zAB_BC(lookup(s.zAB_BC, slot)), zAC_BC(lookup(s.zAC_BC, slot)), nx(lookup(s.nx, slot)),
          ny(lookup(s.ny, slot)), nz(lookup(s.nz, slot)), nLength(lookup(s.nLength, slot)), fx(lookup(s.fx, slot)),
          fy(lookup(s.fy, slot)), fz(lookup(s.fz, slot)) {}
};

// A lane's last atom and its row's index in the call in one number, so that
// a queue stores one vector for both (the pruning keeps chains below 2^15
// atoms).
constexpr int LASTBITS = 16;
constexpr std::int32_t LASTMASK = (1 << LASTBITS) - 1;
[[gnu::always_inline]] inline VI keysOf(VI rows, VI lasts) { return rows << LASTBITS | lasts; }
[[gnu::always_inline]] inline VI lastsOf(VI keys) { return keys & LASTMASK; }
[[gnu::always_inline]] inline VI rowsOf(VI keys) { return keys >> LASTBITS; }

// Lanes waiting in sphereSkipRows for a step (see there), in order, by their
// keys (keysOf). Each lane carries `FLOATS` numbers besides: none on the way
// to the tight certificate, the tight certificate's bounds on the way to
// exact det Z. Every visited batch appends to the first queue, every batch
// of the tight certificate to the second, so they store as little as they
// can: a full batch gathers its coordinates and thresholds again. Room for
// BATCHES batches of lanes.
template <int FLOATS, int BATCHES = 2>
struct Queue {
    using Carried = std::array<VF, FLOATS>;
    std::int32_t key[BATCHES * L];
    std::array<std::array<float, BATCHES * L>, FLOATS> carried;
    int count = 0;
    int rowAt(int t) const { return key[t] >> LASTBITS; }  // as rowsOf and lastsOf, of lane t waiting
    // The earliest row with a lane waiting (count > 0). The rows of a run
    // hand on their lanes ball group by ball group, so a later row's lane
    // can wait ahead of an earlier row's.
    int oldestRow() const {
        int oldest = rowAt(0);
        for (int t = 1; t < count; ++t) oldest = std::min(oldest, rowAt(t));
        return oldest;
    }
    int lastAt(int t) const { return key[t] & LASTMASK; }
    // Appends the lanes set in `bits`, in order.
    [[gnu::always_inline]] void append(std::uint32_t bits, VI keys, const Carried& values) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
        // Stored compressed: only the lanes set are written, so a batch with
        // none left writes nothing.
        const int at = count;  // in a register: the stores below might alias `count`
        auto put = [&](auto* to, auto lanes) {
            _mm512_mask_compressstoreu_epi32(to + at, bits, reinterpret_cast<__m512i>(lanes));
        };
        put(key, keys);
        for (int f = 0; f < FLOATS; ++f) put(carried[f].data(), values[f]);
        count += std::popcount(bits);
#else
        for (std::uint32_t m = bits; m != 0; m &= m - 1) {
            const int t = __builtin_ctz(m);
            key[count] = keys[t];
            for (int f = 0; f < FLOATS; ++f) carried[f][count] = values[f][t];
            ++count;
        }
#endif
    }
    // The first L (spare lanes repeat the last); returns how many are
    // real and drops them from the queue, which must not be empty.
    [[gnu::always_inline]] int take(VI index, VI& keys, Carried& values) {
        const int n = std::min(count, L);
        const VI spare = index >= n;
        auto get = [&](auto* from, auto& lanes) {
            __builtin_memcpy(&lanes, from, sizeof lanes);
            lanes = spare ? from[n - 1] + std::remove_reference_t<decltype(lanes)>{} : lanes;
            // What is left (never more than the room past one batch) moves to the front.
            __builtin_memmove(from, from + n, (BATCHES - 1) * sizeof lanes);
        };
        get(key, keys);
        for (int f = 0; f < FLOATS; ++f) get(carried[f].data(), values[f]);
        count -= n;
        return n;
    }
};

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
    const auto point = [&](int p) { return Vector3{chain.x[p - 1], chain.y[p - 1], chain.z[p - 1]}; };
    const Vector3 A = point(i), B = point(j);
    std::int64_t skipped = 0;
    for (int k = firstRow, from = 0; k <= lastRow; from += lastOnly ? 1 : last - k, ++k)
        rows[k - firstRow] = {from, 0};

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
    for (int t = 0; t < L; ++t) laneIndex[t] = t;
    Queue<0, 3> tight;
    Queue<3, 3> exact;  // ExactZBounds' three
    RowSlots slots{};  // whole tables are read: no lane takes an unset slot
    // The constants of the rows whose third atoms share a batch (k / L),
    // from blockFirst on; the first block's also give dAB, which A and B
    // alone decide.
    int blockFirst = firstRow;
    RowLanes rowBlock;
    auto formBlock = [&](int k) {
        blockFirst = k;
        rowBlock = rowConstantLanes(A, B, LaneCoordinates(chain, k, std::min((k / L + 1) * L - 1, lastRow) - k + 1));
    };
    formBlock(firstRow);
    const float dAB = rowBlock.dAB[0];
    auto toRest = [&](int row, int l) {
        RowRest& r = rows[row];
        rest[r.from + r.count++] = l;
    };
    // Each lane's threshold: the larger of its row's floor and its last atom's ceiling.
    auto thresholds = [&](VI lasts, VI rows) __attribute__((always_inline)) {
        return maxF(lookup(slots.floor, slotsOf(rows)), gather(rules.ceilingAbove, lasts - 1));
    };
    // What the tight certificate leaves: det Z computed as the radius
    // computation forms it, `batches` (one or two) batches at once; the rest
    // is computed.
    auto proveExact = [&](auto batches) __attribute__((always_inline)) {
        constexpr int M = decltype(batches)::value;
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
    };
    constexpr std::integral_constant<int, 1> oneBatch;
    constexpr std::integral_constant<int, 2> twoBatches;
    // A batch less than half full costs more than computing its lanes.
    auto finishExact = [&]() {
        if (exact.count > L) proveExact(twoBatches);
        while (exact.count >= (L + 1) / 2) proveExact(oneBatch);
        for (int t = 0; t < exact.count; ++t) toRest(exact.rowAt(t), exact.lastAt(t));
        exact.count = 0;
    };
    auto proveTight = [&]() __attribute__((always_inline)) {
        VI keys;
        Queue<0>::Carried none;
        const int count = tight.take(laneIndex, keys, none);
        const VI lasts = lastsOf(keys), rowIndex = rowsOf(keys);
        const VF tau = thresholds(lasts, rowIndex);
        const LaneCoordinates P(chain, lasts);
        const LaneRows rc(slots, rowIndex, dAB);
        const LaneBasics b(A, B, rc.C, rc, P.x, P.y, P.z, rules.chain.diagonal);
        const TightParts t = tightParts(b, rc, P.x, P.y, P.z);
        const std::uint32_t taken = (1u << count) - 1, bits = bitsAbove(tightSlack(b, t, tau), VF{}) & taken;
        skipped += std::popcount(bits);
        const ExactZBounds e = exactZBounds(b, t);
        exact.append(taken & ~bits, keys, {e.conditions, e.gainPlus, e.sqHighTerm});
        if (exact.count >= 2 * L) proveExact(twoBatches);
    };
    // Called after each append to the tight queue: two full batches go.
    auto proveTightWhenFull = [&]() __attribute__((always_inline)) {
        if (tight.count >= 2 * L) proveTight(), proveTight();
    };
    // What each batch of last atoms needs, from the ball around it, decided
    // for L batches at once when the sweep reaches them.
    const BlockBalls& balls = rules.blocks;
    BallsOfPair& pair = *rules.ofPair;
    if (!lastOnly && (pair.A != A || pair.B != B)) fillBallsOfPair(A, B, dAB, chain, balls, pair);

    // Rows up to `row` (an index in the call) get slots; a slot is free once
    // no lane of the row that held it waits.
    auto freeSlotsUpTo = [&](int row) {
        while (tight.count > 0 && tight.oldestRow() <= row - ROWSLOTS) proveTight();
        if (exact.count > 0 && exact.oldestRow() <= row - ROWSLOTS) finishExact();
    };
    // Row k's constants into `rc` and its slot; returns its floor.
    auto setRow = [&](int k, RowConstants& rc) {
        if (k % L == 0 && k > firstRow) formBlock(k);
        rc = RowConstants(rowBlock, k - blockFirst);
        const float floor = rowFloor(rules, i, j, k);
        slots.set((k - firstRow) % ROWSLOTS, point(k), rc, floor);
        return floor;
    };
    // Rows of one quadruple each: straight to the tight certificate.
    auto decideLast = [&](int k) {
        RowConstants rc;
        freeSlotsUpTo(k - firstRow);
        setRow(k, rc);
        tight.append(1u, keysOf(VI{} + (k - firstRow), VI{} + last), {});
        proveTightWhenFull();
    };

    // The rows of one run of third atoms go together (a run is one or more
    // whole batches of third atoms; every row takes the groups of balls from
    // the run's first batch on, and skips those before its own first batch).
    // The balls' needs are formed once for them, from bounds that hold for
    // each of them; each row still tests its balls' volumes and its lanes'
    // dot products itself, but a ball that any of the rows opens is read
    // once for all of them: consecutive rows open mostly the same balls.
    auto decideRun = [&](int k) {
        const int run = k / THIRDRUN, runEnd = std::min(lastRow, (run + 1) * THIRDRUN - 1),
                  rowsInRun = runEnd - k + 1;
        freeSlotsUpTo(runEnd - firstRow);
        RowConstants rc[THIRDRUN];
        float togetherFloor = 0.0f;
        for (int m = 0; m < rowsInRun; ++m) togetherFloor = std::max(togetherFloor, setRow(k + m, rc[m]));
        const float *runLow = nullptr, *runHigh = nullptr;  // the run's distances to the blocks
        if (balls.runLow != nullptr) {
            runLow = balls.runLow + std::size_t(run) * balls.runStride;
            runHigh = balls.runHigh + std::size_t(run) * balls.runStride;
        }
        const RowsTogether together(rc, rowsInRun, chain, k);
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
        VF needDots[2], needSixes[2];
        auto ballsAt = [&](int b) __attribute__((always_inline)) {  // centres and radii of a group's balls
            std::array<VF, 4> v;
            __builtin_memcpy(&v[0], balls.x + b, sizeof v[0]);
            __builtin_memcpy(&v[1], balls.y + b, sizeof v[1]);
            __builtin_memcpy(&v[2], balls.z + b, sizeof v[2]);
            __builtin_memcpy(&v[3], balls.radius + b, sizeof v[3]);
            return v;
        };
        auto formNeeds = [&](int b, VF& needDot, VF& needSix) __attribute__((always_inline)) {
            const auto [cx, cy, cz, rho] = ballsAt(b);
            VF ceilings;
            __builtin_memcpy(&ceilings, balls.ceiling + b, sizeof ceilings);
            const LaneBasics ofBalls = LaneBasics::ofBalls(together.centre, together.radius, runLow, runHigh,
                                                           together.bounds, pair, b, cx, cy, cz, rho);
            needDot = volumeNeeded(ofBalls, together.bounds, maxF(broadcast(togetherFloor), ceilings), rules.chain,
                                   needSix);
        };
        for (int b = firstBatch; b <= lastBatch; b += L) {
            const int second = (b - firstBatch) / L % 2;  // the second group of a pair
            if (second == 0) {
                formNeeds(b, needDots[0], needSixes[0]);
                if (b + L <= lastBatch) formNeeds(b + L, needDots[1], needSixes[1]);
            }
            const VF needDot = needDots[second], needSix = needSixes[second];
            const auto [cx, cy, cz, rho] = ballsAt(b);
            const int batches = std::min(L, lastBatch - b + 1);
            const std::uint32_t inGroup = (2u << (batches - 1)) - 1;
            std::uint32_t open[THIRDRUN], anyOpen = 0;
            for (int m = 0; m < rowsInRun; ++m) {
                // Balls before the row's first batch hold none of its last atoms.
                const std::uint32_t before = b == firstBatch ? (1u << ownFirst(m)) - 1 : 0u;
                const std::uint32_t whole =
                    bitsAbove(ballVolume(A, rc[m], pair, b, cx, cy, cz, rho), needSix) & inGroup & ~before;
                // Only the row's first batch starts past its first lane (at
                // row + 1), only its last one ends before its last (at `last`).
                const bool firstWhole = b == firstBatch && ((whole >> ownFirst(m)) & 1u),
                           lastWhole = ((whole >> (batches - 1)) & 1u) && b + batches - 1 == lastBatch;
                skippedByBlock += std::popcount(whole) * L - (firstWhole ? std::popcount(~fromRow[m]) : 0) -
                                (lastWhole ? (lastBatch + 1) * L - last : 0);
                open[m] = inGroup & ~whole & ~before;
                anyOpen |= open[m];
            }
            // Each ball that some row opens is read once for all rows; the
            // lanes left of it (from each row's first lane on) go on for the
            // rows that open it, ball by ball, so that each row's lanes stay
            // in order.
            for (std::uint32_t opened = anyOpen; opened != 0; opened &= opened - 1) {
                const int g = std::countr_zero(opened), l0 = (b + g) * L + 1;
                const LaneCoordinates P(chain, l0, L);
                const VF dx = P.x - A[0], dy = P.y - A[1], dz = P.z - A[2];
                const std::uint32_t upTo = (2u << (std::min(l0 + L - 1, last) - l0)) - 1;
                const int q = b + g - firstBatch;  // the ball's batch, counted from the run's first
                std::uint32_t left[THIRDRUN], rowsLeft = 0;
                for (int m = 0; m < rowsInRun; ++m) {
                    const VF dot = rc[m].nx * dx + rc[m].ny * dy + rc[m].nz * dz;
                    const std::uint32_t opens = 0u - ((open[m] >> g) & 1u);
                    left[m] = opens & upTo & (q == ownFirst(m) ? fromRow[m] : ~0u) &
                              ~bitsAbove(magnitude(dot), broadcast(needDot[g]));
                    rowsLeft |= std::uint32_t(left[m] != 0) << m;
                }
                for (; rowsLeft != 0; rowsLeft &= rowsLeft - 1) {
                    const int m = std::countr_zero(rowsLeft);
                    handedOn[m] += std::popcount(left[m]);
                    tight.append(left[m], keysOf(VI{} + (k + m - firstRow), laneIndex + l0), {});
                    proveTightWhenFull();
                }
            }
        }
        for (int m = 0; m < rowsInRun; ++m) skipped += last - (k + m) - handedOn[m];
        return runEnd + 1;
    };
    if (lastOnly)
        for (int k = firstRow; k <= lastRow; ++k) decideLast(k);
    else
        for (int k = firstRow; k <= lastRow;) k = decideRun(k);
    while (tight.count > 0) proveTight();
    finishExact();
    return skipped;
}

}  // namespace varnholt::engine::VARNHOLT_ISA
