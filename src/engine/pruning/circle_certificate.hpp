// Triples whose circle radius the plain computation finds regular and at
// least a threshold, proven without computing it.
//
// The argument, for a triangle of float points with exact squared edges
// D1, D2, D3 (Dmax the longest), 16 Area^2 = H(D1, D2, D3) with
// H = 2 (D1 D2 + D1 D3 + D2 D3) - (D1^2 + D2^2 + D3^2), whose monomials add
// up to at most s^2, s = D1 + D2 + D3:
// 1. The certificate forms the squared edges in float (a difference, its
//    square and two sums: within 5.1 u of the exact ones) and H from them in
//    float: within 16 u s^2 of 16 Area^2 (10.3 u from the edges, 5 from the
//    evaluation).
// 2. Where H >= 2^-10 s^2 (a triangle far from flat), 16 Area^2 >=
//    0.99 2^-10 s^2. The computation's own squared edges are within 3.01 u
//    of the exact ones, and its area16 (a float sum of squares less a float
//    sum of products) within 9.2 u s^2 of -16 Area^2: a relative 5.7e-4 at
//    most. So area16 is negative, and the squared radius it forms,
//    D1 D2 D3 / -area16 with three roundings, is at least R^2 (1 - 5.8e-4),
//    R the exact circumradius, which is at least half the longest edge.
// 3. Its cross product is not zero: its edge vectors are rounded
//    differences (within u each), so |U x V| is within 2.01 u |e1| |e2| of
//    2 Area >= 0.031 |e1| |e2|. The largest component is at least
//    0.017 |e1| |e2|; its two products are exact in double, so their
//    difference is not zero. 2 Area <= |e| |f| for any two edges gives
//    Dmin >= 0.99 2^-12 Dmax, so with Dmax >= 1e-8 that component, its
//    square and the product D1 D2 D3 stay far above float's smallest normal
//    numbers, and with s <= 1e12 every product stays finite.
// 4. Where also 0.998 Dmax >= 4.0004 T^2 (in float: the roundings of both
//    sides are covered), the computed squared radius is at least T^2, and
//    the radius, the rounded root of it, at least T: rounding is monotone
//    and T is a float.
#pragma once
#include <cstdint>

#include "analysis/geometry.hpp"
#include "engine/kernels/chain_columns.hpp"

namespace varnholt::engine {

// Bit t set (t < count) where the triple (A, B, firstLast + t) is proven
// regular with a radius of at least max(rowThreshold, laneThreshold[t]);
// laneThreshold must have the kernel set's lanes readable.
using CircleSkipKernel = std::uint32_t (*)(const analysis::Vector3& A, const analysis::Vector3& B,
                                           const ChainColumns& chain, int firstLast, int count, float rowThreshold,
                                           const float* laneThreshold);

}  // namespace varnholt::engine
