// The table of the kernels of the instruction set this file is built for.
#include "engine/kernels/isa_kernels.hpp"

#define VARNHOLT_STRING(x) #x
#define VARNHOLT_NAME(x) VARNHOLT_STRING(x)

namespace varnholt::engine::VARNHOLT_ISA {

// Wide vector units test a batch of quadruples about as fast as the balls
// that could skip it, so only the scalar set runs the block test.
#if defined(__AVX2__)
constexpr int blockSize = 0;
#else
constexpr int blockSize = VARNHOLT_LANES;
#endif

// The name without its "isa_" prefix.
const KernelSet kernels{&VARNHOLT_NAME(VARNHOLT_ISA)[4], VARNHOLT_LANES, blockSize, circleRadii, sphereRadiiOf,
                        sphereSkipMask, sphereSkipRow};

}  // namespace varnholt::engine::VARNHOLT_ISA
