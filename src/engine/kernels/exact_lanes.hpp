// The determinants and squared distances of the radius computations, lane
// by lane with the same IEEE operations and pivot choices as the plain
// computation; for the kernel files only (see lanes.hpp).
#pragma once
#include "engine/kernels/lanes.hpp"

namespace varnholt::engine::VARNHOLT_ISA::lanes {

// Elimination with scaled partial pivoting of L matrices side by side. Rows
// are exchanged in place where the plain version permutes its row order:
// the pivot searches then meet the rows in the same order, the same ratios
// win, and the parity of the exchanges is the sign of the row order.
// Quotients and products of two floats are formed in float: the correctly
// rounded double result rounded to float is the correctly rounded float result.
// The loops are unrolled whole, so that the matrices stay in registers.
template <int N>
[[gnu::always_inline]] inline VF determinants(VF (&W)[N][N]) {
    VF S[N];
    #pragma GCC unroll 8
    for (int r = 0; r < N; ++r) {
        VF s = VF{};
        #pragma GCC unroll 8
        for (int c = 0; c < N; ++c) {
            VF m = magnitude(W[r][c]);
            s = m >= s ? m : s;  // a NaN never replaces the scale
        }
        S[r] = s;
    }
    VI dead = VI{}, odd = VI{};
    #pragma GCC unroll 8
    for (int k = 0; k < N - 1; ++k) {
        VF rmax = VF{};
        VF pivot = broadcast(-1.0f);  // as floats: integer vector compares trip this compiler
        #pragma GCC unroll 8
        for (int i = k; i < N; ++i) {
            VF ratio = magnitude(W[i][k]) / S[i];
            VI wins = MASK(ratio > rmax);
            rmax = wins ? ratio : rmax;
            pivot = wins ? broadcast(float(i)) : pivot;
        }
        dead |= MASK(pivot < VF{});
        #pragma GCC unroll 8
        for (int i = k + 1; i < N; ++i) {
            VI swap = MASK(pivot == broadcast(float(i)));
            #pragma GCC unroll 8
            for (int c = k; c < N; ++c) {
                VF a = W[k][c], b = W[i][c];
                W[k][c] = swap ? b : a;
                W[i][c] = swap ? a : b;
            }
            VF a = S[k], b = S[i];
            S[k] = swap ? b : a;
            S[i] = swap ? a : b;
            odd ^= swap;
        }
        #pragma GCC unroll 8
        for (int i = k + 1; i < N; ++i) {
            VD f = widen(W[i][k] / W[k][k]);
            #pragma GCC unroll 8
            for (int c = k + 1; c < N; ++c) W[i][c] = narrow(minusProduct(widen(W[i][c]), f, widen(W[k][c])));
        }
    }
    VF d = broadcast(1.0f);
    #pragma GCC unroll 8
    for (int i = 0; i < N; ++i) d = d * W[i][i];
    VF sign = odd ? broadcast(-1.0f) : broadcast(1.0f);
    return dead ? VF{} : sign * d;
}

// |P - Q|^2 as squaredDistance forms it (double terms, float running sum), lane by lane.
[[gnu::always_inline]] inline VF distanceBetween(const LaneCoordinates& P, const LaneCoordinates& Q) {
    VD d0 = widen(P.x) - widen(Q.x), d1 = widen(P.y) - widen(Q.y), d2 = widen(P.z) - widen(Q.z);
    VF sum = VF{};
    sum = narrow(widen(sum) + d0 * d0);
    sum = narrow(widen(sum) + d1 * d1);
    sum = narrow(widen(sum) + d2 * d2);
    return sum;
}

// The six squared distances of the quadruples (A, B, C, P), as the sphere
// radius computation forms them.
struct QuadrupleDistances {
    VF dAB, dAC, dBC, dA, dB, dC;
    [[gnu::always_inline]] QuadrupleDistances(const LaneCoordinates& A, const LaneCoordinates& B,
                                              const LaneCoordinates& C, const LaneCoordinates& P)
        : dAB(distanceBetween(A, B)), dAC(distanceBetween(A, C)), dBC(distanceBetween(B, C)),
          dA(distanceBetween(A, P)), dB(distanceBetween(B, P)), dC(distanceBetween(C, P)) {}
};

// The bordered matrix Z of those distances and its determinant, as the
// sphere radius computation forms them.
[[gnu::always_inline]] inline VF zDeterminants(const QuadrupleDistances& d) {
    const VF zero = VF{}, one = broadcast(1.0f);
    VF Z[5][5] = {{zero, d.dAB, d.dAC, d.dA, one},
                  {d.dAB, zero, d.dBC, d.dB, one},
                  {d.dAC, d.dBC, zero, d.dC, one},
                  {d.dA, d.dB, d.dC, zero, one},
                  {one, one, one, one, zero}};
    return determinants(Z);
}

}  // namespace varnholt::engine::VARNHOLT_ISA::lanes
