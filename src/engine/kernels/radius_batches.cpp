// The radius batches, lane by lane as the plain radius computations; built once per instruction set.
#include <cmath>

#include "analysis/circle_radius.hpp"  // for squaredDistance
#include "engine/kernels/isa_kernels.hpp"
#include "engine/kernels/lanes.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

// Elimination with scaled partial pivoting of L matrices side by side. Rows
// are exchanged in place where the plain version permutes its row order:
// the pivot searches then meet the rows in the same order, the same ratios
// win, and the parity of the exchanges is the sign of the row order.
// Quotients and products of two floats are formed in float: the correctly
// rounded double result rounded to float is the correctly rounded float result.
template <int N>
[[gnu::always_inline]] inline VF determinants(VF (&W)[N][N]) {
    VF S[N];
    for (int r = 0; r < N; ++r) {
        VF s = VF{};
        for (int c = 0; c < N; ++c) {
            VF m = magnitude(W[r][c]);
            s = m >= s ? m : s;  // a NaN never replaces the scale
        }
        S[r] = s;
    }
    VI dead = VI{}, odd = VI{};
    for (int k = 0; k < N - 1; ++k) {
        VF rmax = VF{};
        VF pivot = broadcast(-1.0f);  // as floats: integer vector compares trip this compiler
        for (int i = k; i < N; ++i) {
            VF ratio = magnitude(W[i][k]) / S[i];
            VI wins = MASK(ratio > rmax);
            rmax = wins ? ratio : rmax;
            pivot = wins ? broadcast(float(i)) : pivot;
        }
        dead |= MASK(pivot < VF{});
        for (int i = k + 1; i < N; ++i) {
            VI swap = MASK(pivot == broadcast(float(i)));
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
        for (int i = k + 1; i < N; ++i) {
            VD f = widen(W[i][k] / W[k][k]);
            for (int c = k + 1; c < N; ++c) W[i][c] = narrow(widen(W[i][c]) - f * widen(W[k][c]));
        }
    }
    VF d = broadcast(1.0f);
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

}  // namespace

void sphereRadiiOf(const ChainColumns& chain, const QuadrupleLanes& quadruples, int count, float* R,
                   std::int32_t* degenerate) {
    const LaneCoordinates A(chain, quadruples.atom[0], count), B(chain, quadruples.atom[1], count),
        C(chain, quadruples.atom[2], count), P(chain, quadruples.atom[3], count);
    const VF dAB = distanceBetween(A, B), dAC = distanceBetween(A, C), dBC = distanceBetween(B, C);
    const VF dA = distanceBetween(A, P), dB = distanceBetween(B, P), dC = distanceBetween(C, P);
    const VF zero = VF{}, one = broadcast(1.0f);

    VF sqdist[4][4] = {{zero, dAB, dAC, dA}, {dAB, zero, dBC, dB}, {dAC, dBC, zero, dC}, {dA, dB, dC, zero}};
    VF Z[5][5] = {{zero, dAB, dAC, dA, one},
                  {dAB, zero, dBC, dB, one},
                  {dAC, dBC, zero, dC, one},
                  {dA, dB, dC, zero, one},
                  {one, one, one, one, zero}};
    VF coplanar[4][4] = {{A.x, B.x, C.x, P.x}, {A.y, B.y, C.y, P.y}, {A.z, B.z, C.z, P.z}, {one, one, one, one}};
    const VF detSquared = determinants(sqdist);
    const VF detZ = determinants(Z);
    const VF detCoplanar = determinants(coplanar);
    const VF radiusSquared = detZ == VF{} ? broadcast(-1.0f) : narrow(-(widen(detSquared) / (widen(detZ) * 2.0)));
    const VI none = MASK(radiusSquared < VF{}) | MASK(detCoplanar == VF{});
    const VF r = squareRoots(none ? zero : radiusSquared);
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(degenerate, &none, sizeof none);
}

void circleRadii(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast,
                 int count, float* R, std::int32_t* kind, float* CROSSSQ) {
    const LaneCoordinates P(chain, firstLast, count);
    const float U0 = static_cast<float>(double(B[0]) - double(A[0])), U1 = static_cast<float>(double(B[1]) - double(A[1])),
                U2 = static_cast<float>(double(B[2]) - double(A[2]));
    const VD V0 = widen(narrow(widen(P.x) - double(A[0]))), V1 = widen(narrow(widen(P.y) - double(A[1]))),
             V2 = widen(narrow(widen(P.z) - double(A[2])));
    const VD W0 = widen(narrow(double(U1) * V2 - double(U2) * V1));
    const VD W1 = widen(narrow(double(U2) * V0 - double(U0) * V2));
    const VD W2 = widen(narrow(double(U0) * V1 - double(U1) * V0));
    VF cross = VF{};
    cross = narrow(widen(cross) + W0 * W0);
    cross = narrow(widen(cross) + W1 * W1);
    cross = narrow(widen(cross) + W2 * W2);

    const VD D0 = widen(broadcast(analysis::squaredDistance(A, B)));
    const VD D1 = widen(distanceBetween(LaneCoordinates(A), P));
    const VD D2 = widen(distanceBetween(LaneCoordinates(B), P));
    VF sumOfSquares = VF{};
    sumOfSquares = narrow(widen(sumOfSquares) + D0 * D0);
    sumOfSquares = narrow(widen(sumOfSquares) + D1 * D1);
    sumOfSquares = narrow(widen(sumOfSquares) + D2 * D2);
    const VF twiceProducts = narrow(2.0 * ((D0 * D1 + D0 * D2) + D1 * D2));
    const VD area16 = widen(sumOfSquares) - widen(twiceProducts);
    VF product = narrow(1.0 * D0);
    product = narrow(widen(product) * D1);
    product = narrow(widen(product) * D2);
    const VI noArea = __builtin_convertvector(VL(area16 == VD{}), VI) ? VI{} - 1 : VI{};
    const VF radiusSquared = noArea ? broadcast(-1.0f) : narrow(-(widen(product) / area16));
    const VI collinear = MASK(cross == VF{});
    const VI problem = ~collinear & MASK(radiusSquared < VF{});
    const VF r = squareRoots((collinear | problem) ? VF{} : radiusSquared);
    const VI kinds = (collinear & 1) | (problem & 2);
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(kind, &kinds, sizeof kinds);
    __builtin_memcpy(CROSSSQ, &cross, sizeof cross);
}

}  // namespace varnholt::engine::VARNHOLT_ISA
