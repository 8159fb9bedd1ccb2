// The radius batches, lane by lane as the plain radius computations; built once per instruction set.
#include <cmath>

#include "analysis/circle_radius.hpp"  // for squaredDistance
#include "engine/kernels/isa_kernels.hpp"
#include "engine/kernels/exact_lanes.hpp"
#include "engine/kernels/lanes.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

void sphereRadiiOf(const ChainColumns& chain, const QuadrupleLanes& quadruples, int count, float* R,
                   std::int32_t* degenerate) {
    // Spare lanes past `count` repeat the last quadruple's atoms, so every lane computes on real
    // coordinates. `count` must be at least 1.
    const LaneCoordinates A(chain, quadruples.atom[0], count), B(chain, quadruples.atom[1], count),
        C(chain, quadruples.atom[2], count), P(chain, quadruples.atom[3], count);
    const QuadrupleDistances d(A, B, C, P);
    const VF zero = VF{}, one = broadcast(1.0f);

    // SQDIST, COPLANAR and Z eliminated side by side: their steps interleave.
    VF fours[2][4][4] = {
        {{zero, d.dAB, d.dAC, d.dA}, {d.dAB, zero, d.dBC, d.dB}, {d.dAC, d.dBC, zero, d.dC}, {d.dA, d.dB, d.dC, zero}},
        {{A.x, B.x, C.x, P.x}, {A.y, B.y, C.y, P.y}, {A.z, B.z, C.z, P.z}, {one, one, one, one}}};
    // The 5×5 bordered matrix is built as `zDeterminants` builds it, so detZ has the same bits.
    VF Z[1][5][5];
    zMatrices<1>({d}, Z);
    VF detFours[2], detFive[1];
    // The steps of the two 4×4 eliminations and the 5×5 one are interleaved, but each determinant
    // comes out exactly as it would alone.
    determinantsTogether<4, 2, 5, 1>(fours, detFours, Z, detFive);
    const VF detSquared = detFours[0], detCoplanar = detFours[1], detZ = detFive[0];
    // radius² = −detSquared / (2 detZ), taken in double and rounded to float once. For example,
    // detSquared = −8 and detZ = 2 give 2. A zero detZ gives −1, which the next line flags.
    const VF radiusSquared = detZ == VF{} ? broadcast(-1.0f) : narrow(-(widen(detSquared) / (widen(detZ) * 2.0)));
    const VI none = MASK(radiusSquared < VF{}) | MASK(detCoplanar == VF{});
    // Degenerate lanes take the root of zero, so R is 0 there rather than NaN.
    const VF r = squareRoots(none ? zero : radiusSquared);
    // Writes all L lanes, so `R` and `degenerate` must each hold the set's lane count.
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(degenerate, &none, sizeof none);
}

void circleRadii(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast,
                 int count, float* R, std::int32_t* kind, float* CROSSSQ) {
    const LaneCoordinates P(chain, firstLast, count);
    const float U0 = static_cast<float>(double(B[0]) - double(A[0])), U1 = static_cast<float>(double(B[1]) - double(A[1])),
                U2 = static_cast<float>(double(B[2]) - double(A[2]));
    // V = P − A, taken in double and rounded to float per lane, as the plain computation forms it.
    const VD V0 = widen(narrow(widen(P.x) - wideBroadcast(A[0]))), V1 = widen(narrow(widen(P.y) - wideBroadcast(A[1]))),
             V2 = widen(narrow(widen(P.z) - wideBroadcast(A[2])));
    const VD u0 = wideBroadcast(U0), u1 = wideBroadcast(U1), u2 = wideBroadcast(U2);
    // The components of U × V, each rounded to float; `cross` becomes |U × V|².
    const VD W0 = widen(narrow(u1 * V2 - u2 * V1));
    const VD W1 = widen(narrow(u2 * V0 - u0 * V2));
    const VD W2 = widen(narrow(u0 * V1 - u1 * V0));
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
    // With D the squared side lengths, area16 is −16 area². For a 3-4-5 triangle: D = 9, 16, 25;
    // 962 − 1538 = −576; product 3600; radius² = 3600 / 576 = 6.25, so R = 2.5.
    const VD area16 = widen(sumOfSquares) - widen(twiceProducts);
    VF product = narrow(1.0 * D0);
    product = narrow(widen(product) * D1);
    product = narrow(widen(product) * D2);
    // The compare is made on 64-bit lanes; its mask is narrowed to 32-bit lanes for the select.
    const VI noArea = __builtin_convertvector(VL(area16 == VD{}), VI) ? VI{} - 1 : VI{};
    const VF radiusSquared = noArea ? broadcast(-1.0f) : narrow(-(widen(product) / area16));
    const VI collinear = MASK(cross == VF{});
    // A lane counts as a problem only when it is not collinear; that includes noArea's −1.
    const VI problem = ~collinear & MASK(radiusSquared < VF{});
    const VF r = squareRoots((collinear | problem) ? VF{} : radiusSquared);
    // kind is 0 regular, 1 collinear, 2 problem. The two masks never overlap, so at most one bit
    // is set.
    const VI kinds = (collinear & 1) | (problem & 2);
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(kind, &kinds, sizeof kinds);
    __builtin_memcpy(CROSSSQ, &cross, sizeof cross);
}

}  // namespace varnholt::engine::VARNHOLT_ISA
