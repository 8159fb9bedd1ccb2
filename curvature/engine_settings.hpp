// How the sweeps run. The fast engine is the default; VARNHOLT_ENGINE=reference
// selects the plain sweeps (for comparison), VARNHOLT_THREADS the number of
// worker threads (default: the machine's cores).
#pragma once

namespace curvature {

struct EngineSettings {
    bool reference = false;
    int threads = 1;
    bool pruning = true;
    bool statistics = false;
};

EngineSettings engineSettings();

}  // namespace curvature
