// The table of the kernels of the instruction set this file is built for.
#include "engine/kernels/isa_kernels.hpp"

#define VARNHOLT_STRING(x) #x
#define VARNHOLT_NAME(x) VARNHOLT_STRING(x)

namespace varnholt::engine::VARNHOLT_ISA {

// The name without its "isa_" prefix.
const KernelSet kernels{&VARNHOLT_NAME(VARNHOLT_ISA)[4], VARNHOLT_LANES, circleRadii, sphereRadiiOf, sphereSkipMask,
                        sphereSkipRow};

}  // namespace varnholt::engine::VARNHOLT_ISA
