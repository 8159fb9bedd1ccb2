// The circle and sphere radii of up to RADIUSLANES combinations at once, the
// combinations differing only in their last atom. Each lane performs the same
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
// array has RADIUSLANES elements. kind[t]: 0 regular, 1 collinear, 2 problem.
void circleRadii(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast,
                 int count, float* R, std::int32_t* kind, float* CROSSSQ);

// Up to RADIUSLANES quadruples, by the positions of their atoms: lane t is
// (atom[0][t], atom[1][t], atom[2][t], atom[3][t]).
struct QuadrupleLanes {
    std::int32_t atom[4][RADIUSLANES];
};

// Lane t < count: the sphere radius of quadruple t; degenerate[t] non-zero
// for no sphere.
void sphereRadiiOf(const ChainColumns& chain, const QuadrupleLanes& quadruples, int count, float* R,
                   std::int32_t* degenerate);

}  // namespace varnholt::engine
