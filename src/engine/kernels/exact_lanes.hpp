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
// M sets of L matrices go step by step together: one set's steps wait on
// each other (divisions, conversions), the sets' steps do not.
template <int N, int M>
struct Elimination {
    VF (&W)[M][N][N];
    VF S[M][N];
    VI dead[M] = {}, odd[M] = {};

    [[gnu::always_inline]] explicit Elimination(VF (&matrices)[M][N][N]) : W(matrices) {
        #pragma GCC unroll 8
        for (int r = 0; r < N; ++r)
            #pragma GCC unroll 2
            for (int m = 0; m < M; ++m) {
                VF s = VF{};
                #pragma GCC unroll 8
                for (int c = 0; c < N; ++c) {
                    VF a = magnitude(W[m][r][c]);
                    s = a >= s ? a : s;  // a NaN never replaces the scale
                }
                S[m][r] = s;
            }
    }

    // Step k (of N - 1): the pivot of column k and the rows below it.
    [[gnu::always_inline]] void step(int k) {
        VF rmax[M], pivot[M];  // the pivot as floats: integer vector compares trip this compiler
        #pragma GCC unroll 2
        for (int m = 0; m < M; ++m) rmax[m] = VF{}, pivot[m] = broadcast(-1.0f);
        #pragma GCC unroll 8
        for (int i = k; i < N; ++i)
            #pragma GCC unroll 2
            for (int m = 0; m < M; ++m) {
                VF ratio = magnitude(W[m][i][k]) / S[m][i];
                VI wins = MASK(ratio > rmax[m]);
                rmax[m] = wins ? ratio : rmax[m];
                pivot[m] = wins ? broadcast(float(i)) : pivot[m];
            }
        #pragma GCC unroll 2
        for (int m = 0; m < M; ++m) dead[m] |= MASK(pivot[m] < VF{});
        #pragma GCC unroll 8
        for (int i = k + 1; i < N; ++i)
            #pragma GCC unroll 2
            for (int m = 0; m < M; ++m) {
                VI swap = MASK(pivot[m] == broadcast(float(i)));
                #pragma GCC unroll 8
                for (int c = k; c < N; ++c) {
                    VF a = W[m][k][c], b = W[m][i][c];
                    W[m][k][c] = swap ? b : a;
                    W[m][i][c] = swap ? a : b;
                }
                VF a = S[m][k], b = S[m][i];
                S[m][k] = swap ? b : a;
                S[m][i] = swap ? a : b;
                odd[m] ^= swap;
            }
        #pragma GCC unroll 8
        for (int i = k + 1; i < N; ++i)
            #pragma GCC unroll 2
            for (int m = 0; m < M; ++m) {
                VD f = widen(W[m][i][k] / W[m][k][k]);
                #pragma GCC unroll 8
                for (int c = k + 1; c < N; ++c)
                    W[m][i][c] = narrow(minusProduct(widen(W[m][i][c]), f, widen(W[m][k][c])));
            }
    }

    [[gnu::always_inline]] void determinants(VF (&det)[M]) const {
        #pragma GCC unroll 2
        for (int m = 0; m < M; ++m) {
            VF d = broadcast(1.0f);
            #pragma GCC unroll 8
            for (int i = 0; i < N; ++i) d = d * W[m][i][i];
            VF sign = odd[m] ? broadcast(-1.0f) : broadcast(1.0f);
            det[m] = dead[m] ? VF{} : sign * d;
        }
    }
};

template <int N, int M>
[[gnu::always_inline]] inline void determinants(VF (&W)[M][N][N], VF (&det)[M]) {
    Elimination<N, M> e(W);
    #pragma GCC unroll 8
    for (int k = 0; k < N - 1; ++k) e.step(k);
    e.determinants(det);
}

// Two kinds of matrix (sizes N1 and N2) eliminated step by step together,
// each exactly as alone: their chains of dependent steps overlap.
template <int N1, int M1, int N2, int M2>
[[gnu::always_inline]] inline void determinantsTogether(VF (&W1)[M1][N1][N1], VF (&det1)[M1], VF (&W2)[M2][N2][N2],
                                                        VF (&det2)[M2]) {
    Elimination<N1, M1> a(W1);
    Elimination<N2, M2> b(W2);
    #pragma GCC unroll 8
    for (int k = 0; k < (N1 > N2 ? N1 : N2) - 1; ++k) {
        if (k < N1 - 1) a.step(k);
        if (k < N2 - 1) b.step(k);
    }
    a.determinants(det1);
    b.determinants(det2);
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
    QuadrupleDistances() = default;
    [[gnu::always_inline]] QuadrupleDistances(const LaneCoordinates& A, const LaneCoordinates& B,
                                              const LaneCoordinates& C, const LaneCoordinates& P)
        : dAB(distanceBetween(A, B)), dAC(distanceBetween(A, C)), dBC(distanceBetween(B, C)),
          dA(distanceBetween(A, P)), dB(distanceBetween(B, P)), dC(distanceBetween(C, P)) {}
};

// The bordered matrix Z of those distances and its determinant, as the
// sphere radius computation forms them; for M sets of lanes at once.
template <int M>
[[gnu::always_inline]] inline void zMatrices(const QuadrupleDistances (&d)[M], VF (&Z)[M][5][5]) {
    const VF zero = VF{}, one = broadcast(1.0f);
    #pragma GCC unroll 2
    for (int m = 0; m < M; ++m) {
        const VF rows[5][5] = {{zero, d[m].dAB, d[m].dAC, d[m].dA, one},
                               {d[m].dAB, zero, d[m].dBC, d[m].dB, one},
                               {d[m].dAC, d[m].dBC, zero, d[m].dC, one},
                               {d[m].dA, d[m].dB, d[m].dC, zero, one},
                               {one, one, one, one, zero}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) Z[m][r][c] = rows[r][c];
    }
}
template <int M>
[[gnu::always_inline]] inline void zDeterminants(const QuadrupleDistances (&d)[M], VF (&det)[M]) {
    VF Z[M][5][5];
    zMatrices<M>(d, Z);
    determinants<5, M>(Z, det);
}
[[gnu::always_inline]] inline VF zDeterminants(const QuadrupleDistances& d) {
    VF det[1];
    zDeterminants<1>({d}, det);
    return det[0];
}

}  // namespace varnholt::engine::VARNHOLT_ISA::lanes
