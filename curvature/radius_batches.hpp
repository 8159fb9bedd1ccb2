// The circle and sphere radii of up to RADIUSLANES combinations at once, the
// combinations differing only in their last atom. Each lane performs the same
// IEEE operations in the same order as circleRadius and sphereRadius, with
// the same pivot choices, so the results are bit-identical to them; only the
// layout (lanes side by side) lets the compiler use vector instructions.
#pragma once
#include <cstdint>

#include "geometry/mathe.hpp"

namespace curvature {

// 8 floats fill a 256-bit register. With 16 lanes this compiler spills and
// splits masks into single lanes on AVX2 machines (five times slower there)
// for about 5 % gained on AVX-512.
inline constexpr int RADIUSLANES = 8;

// Coordinates of the chain as three arrays (x, y, z), position p at index p - 1.
struct ChainColumns {
    const float* x;
    const float* y;
    const float* z;
};

// Lane t: the triple (A, B, firstLast + t), for t < count; every output
// array has RADIUSLANES elements. kind[t]: 0 regular, 1 collinear, 2 problem.
void circleRadii(const geometry::Vector3& A, const geometry::Vector3& B, const ChainColumns& chain, int firstLast,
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

}  // namespace curvature
