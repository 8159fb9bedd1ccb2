// The circle and sphere radii of many combinations at once (as many as the
// kernel set has lanes). Each lane performs the same
// IEEE operations in the same order as circleRadius and sphereRadius (in
// analysis/), with the same pivot choices, so the results are bit-identical
// to them; only the layout (lanes side by side) lets the compiler use vector
// instructions.
#pragma once
#include <cstdint>

#include "analysis/geometry.hpp"
#include "engine/kernels/chain_columns.hpp"

namespace varnholt::engine {

using analysis::Vector3;

// Lane t: the triple (A, B, firstLast + t), for t < count; every output
// array has the kernel set's lanes. kind[t]: its TripleKind (0 regular, 1 collinear, 2 problem).
using CircleRadiiKernel = void (*)(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast,
                                   int count, float* R, std::int32_t* kind, float* crossSquared);

// Quadruples by the positions of their atoms: lane t is
// (atom[0][t], atom[1][t], atom[2][t], atom[3][t]).
struct QuadrupleLanes {
    std::int32_t atom[4][MAXLANES];
};

// Lane t < count: the sphere radius of quadruple t; degenerate[t] non-zero
// for no sphere.
using SphereRadiiKernel = void (*)(const ChainColumns& chain, const QuadrupleLanes& quadruples, int count, float* R,
                                   std::int32_t* degenerate);

}  // namespace varnholt::engine
