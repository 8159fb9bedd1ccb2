// What the certificates take of a row (A, B, C, .) once for all its last
// atoms, for the kernel files only (see lanes.hpp).
#pragma once
#include "engine/pruning/bound_arithmetic.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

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

// The row scales and the longest fixed edge from above, from the three
// squared distances rounded to float: rounding keeps the order of doubles,
// so these are the scales of the doubles' largest, as rowConstantLanes
// defines them. Lane by lane (VF) or for one row (float) alike.
template <class T>
struct RowScales {
    T sFixed, zAB_AC, zAB_BC, zAC_BC;
};
template <class T>
[[gnu::always_inline]] inline RowScales<T> rowScales(T dAB, T dAC, T dBC) {
    auto larger = [](T a, T b) { return a < b ? b : a; };
    const T one = T{} + 1.0f;
    return {larger(larger(dAB, dAC), dBC) * up, larger(larger(dAB, dAC) * up, one),
            larger(larger(dAB, dBC) * up, one), larger(larger(dAC, dBC) * up, one)};
}

// Formed in double, lane by lane the same operations a single row would
// take, so a row's constants do not depend on the rows beside it.
[[gnu::always_inline]] inline RowLanes rowConstantLanes(const Vector3& A, const Vector3& B, const LaneCoordinates& C) {
    // As std::max and std::min take them.
    auto maxD = [](VD a, VD b) { return ifGreater(b, a, b, a); };
    auto minD = [](VD a, VD b) { return ifGreater(a, b, b, a); };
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
    const VD quotient = minD(ab * ac * bc / ifGreater(n2, VD{}, n2, VD{} + 1.0) * (1 - 1e-9), VD{} + 1e8);
    const VD diameter = ifGreater(n2, 1e-8 * ab * ac, quotient, VD{});
    r.dFixedLow = narrow(maxD(fixed, diameter)) * (1 - 2 * u);
    const RowScales<VF> scales = rowScales(r.dAB, r.dAC, r.dBC);
    r.sFixed = scales.sFixed, r.zAB_AC = scales.zAB_AC, r.zAB_BC = scales.zAB_BC, r.zAC_BC = scales.zAC_BC;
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

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
