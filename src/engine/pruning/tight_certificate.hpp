// The tight certificate: the errors of det Z, det SQDIST and COPLANAR bounded
// through their cofactors, known in closed form for a tetrahedron; for the
// kernel files only (see lanes.hpp).
#pragma once
#include "engine/pruning/lane_basics.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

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

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
