// The analysis options from the environment: VARNHOLT_ENGINE=plain (or reference)
// for the plain sweeps, VARNHOLT_THREADS, VARNHOLT_PRUNING=off,
// VARNHOLT_KERNELS=avx512|avx2|baseline to force a kernel set, and
// VARNHOLT_STATS=1 for what the fast engine skipped, on stderr.
#pragma once
#include <optional>
#include <string>

#include "varnholt/analysis.hpp"

namespace common {

struct EngineSettings {
    varnholt::Options options;
    bool statistics = false;
};

EngineSettings engineSettingsFromEnvironment();

// Why VARNHOLT_KERNELS cannot be followed (it names no kernel set this
// machine runs), as one line naming the sets there are; nothing when it is
// unset or names one. A usage error: the program stops before any work.
std::optional<std::string> kernelsSettingError();

// For --version: the kernel sets this machine runs, the fastest first, and
// the one an analysis would use.
std::string kernelSetLines();

// The VARNHOLT_STATS lines of one analysis, on stderr.
void printEngineStatistics(const varnholt::Result& result);

}  // namespace common
