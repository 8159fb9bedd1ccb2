// The table of the kernels of the instruction set this file is built for.
#include "engine/kernels/isa_kernels.hpp"

#define VARNHOLT_STRING(x) #x
#define VARNHOLT_NAME(x) VARNHOLT_STRING(x)

namespace varnholt::engine::VARNHOLT_ISA {

void lowerInto(float* __restrict into, const float* __restrict ceilings, float floor, int count) {
    for (int t = 0; t < count; ++t) {
        const float bound = ceilings[t] > floor ? ceilings[t] : floor;
        into[t] = bound < into[t] ? bound : into[t];
    }
}

// The name without its "isa_" prefix.
const KernelSet kernels{&VARNHOLT_NAME(VARNHOLT_ISA)[4], VARNHOLT_LANES, circleRadii, circlesAtLeast, sphereRadiiOf,
                        sphereSkipMask, sphereSkipRows, lowerInto, rootAndReciprocalBounds, blockBounds};

}  // namespace varnholt::engine::VARNHOLT_ISA
