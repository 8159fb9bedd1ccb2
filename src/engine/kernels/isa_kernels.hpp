// The kernels of the instruction set a file is built for (VARNHOLT_ISA names
// its namespace), declared for the files that define them and their table.
#pragma once
#include "engine/kernel_set.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

// Matches `CircleRadiiKernel`; `kernel_set_isa.cpp` stores it in the table's `circleRadii` field.
void circleRadii(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast, int count, float* R,
                 std::int32_t* kind, float* crossSquared);
std::uint32_t circlesAtLeast(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast, int count,
                             float rowThreshold, const float* laneThreshold);
// Fills the table's `sphereRadii` field; its signature is `SphereRadiiKernel`.
void sphereRadiiOf(const ChainColumns& chain, const QuadrupleLanes& quadruples, int count, float* R,
                   std::int32_t* degenerate);
void sphereSkipMask(const Vector3& A, const Vector3& B, const Vector3& C, const ChainColumns& chain, int firstLast,
                    int count, const float* threshold, std::int32_t* skip, Certificate certificate);
std::int64_t sphereSkipRows(const ChainColumns& chain, int i, int j, int firstRow, int lastRow, int last,
                            bool lastOnly, const SkipRules& rules, std::int32_t* rest, RowRest* rows,
                            std::int64_t& skippedByBlock);
// Fills the table's `rootBounds` field, so its signature must stay `RootBoundsKernel`.
void rootAndReciprocalBounds(const float* x, float* rootLow, float* rootHigh, float* reciprocalLow,
                             float* reciprocalHigh);
void blockBounds(const Vector3& Q, const ChainColumns& chain, const BlockBalls& balls, float* low, float* high,
                 float* dist);

// One table per build of these files. `kernel_set.cpp` reaches it through its declarations in
// `isa_baseline`, `isa_avx2` and `isa_avx512`, so those names must match this build's
// VARNHOLT_ISA.
extern const KernelSet kernels;

}  // namespace varnholt::engine::VARNHOLT_ISA
