// What every certificate needs of the quadruples in the lanes: distances,
// volume, the matrices' scales, and the error of det SQDIST through its
// cofactors; for the kernel files only (see lanes.hpp).
#pragma once
#include "engine/pruning/row_constants.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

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

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
