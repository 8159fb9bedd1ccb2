// The batch kernels of one instruction set, as a table, and the choice of
// the set to run: the fastest this machine has, or one asked for by name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/kernels/radius_batches.hpp"
#include "engine/pruning/certificates.hpp"

namespace varnholt::engine {

struct KernelSet {
    const char* name;  // "avx512", "avx2", "baseline"
    int lanes;         // combinations per call
    int blockSize;     // atoms per ball of the block test; 0: no block test
    CircleRadiiKernel circleRadii;
    SphereRadiiKernel sphereRadii;
    SkipMaskKernel sphereSkipMask;
    SkipRowKernel sphereSkipRow;
};

// The sets this build holds that this machine runs, the fastest first. Each
// lane does the same IEEE operations in every set: the results agree bit
// for bit, only the speed differs.
const std::vector<const KernelSet*>& kernelSetsOfThisMachine();

// The set named (`""`: the fastest); std::invalid_argument naming the sets
// there are when it is not one of them.
const KernelSet& kernelSet(std::string_view name);

}  // namespace varnholt::engine
