// The batch kernels of one instruction set, as a table, and the choice of
// the set to run: the fastest this machine has, or one asked for by name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/kernels/radius_batches.hpp"
#include "engine/pruning/certificates.hpp"
#include "engine/pruning/circle_certificate.hpp"

namespace varnholt::engine {

// into[t] = min(into[t], max(floor, ceilings[t])) for t < count (the arrays
// do not overlap).
using LowerIntoKernel = void (*)(float* into, const float* ceilings, float floor, int count);

// Lane by lane (the set's lanes): the bounds of sqrt(x[t]) and 1 / x[t] that
// the certificates take (the instruction set's fast approximations where it
// has them). For arguments from 0 to 1e33 (reciprocals: from 1e-33), and a
// root's argument of infinity.
using RootBoundsKernel = void (*)(const float* x, float* rootLow, float* rootHigh, float* reciprocalLow,
                                  float* reciprocalHigh);

struct KernelSet {
    const char* name;  // "avx512", "avx2", "baseline"
    int lanes;         // combinations per call
    CircleRadiiKernel circleRadii;
    CircleSkipKernel circlesAtLeast;
    SphereRadiiKernel sphereRadii;
    SkipMaskKernel sphereSkipMask;
    SkipRowsKernel sphereSkipRows;
    LowerIntoKernel lowerInto;
    RootBoundsKernel rootBounds;
    BlockBoundsKernel blockBounds;
};

// The sets this build holds that this machine runs, the fastest first. Each
// lane does the same IEEE operations in every set: the results agree bit
// for bit, only the speed differs.
const std::vector<const KernelSet*>& kernelSetsOfThisMachine();

// The set named (`""`: the fastest); std::invalid_argument naming the sets
// there are when it is not one of them.
const KernelSet& kernelSet(std::string_view name);

}  // namespace varnholt::engine
