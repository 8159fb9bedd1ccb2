// The analysis options from the environment: VARNHOLT_ENGINE=plain (or reference)
// for the plain sweeps, VARNHOLT_THREADS, VARNHOLT_PRUNING=off,
// VARNHOLT_KERNELS=avx512|avx2|baseline to force a kernel set, and
// VARNHOLT_STATS=1 for what the fast engine skipped, on stderr.
#pragma once
#include "varnholt/analysis.hpp"

namespace common {

struct EngineSettings {
    varnholt::Options options;
    bool statistics = false;
};

EngineSettings engineSettingsFromEnvironment();

// The VARNHOLT_STATS lines of one analysis, on stderr.
void printEngineStatistics(const varnholt::Result& result);

}  // namespace common
