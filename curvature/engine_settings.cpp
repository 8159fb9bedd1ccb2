#include "curvature/engine_settings.hpp"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace curvature {

// Reads the environment on every call; unset variables keep the defaults.
EngineSettings engineSettings() {
    EngineSettings s;
    const char* engine = std::getenv("VARNHOLT_ENGINE");
    s.reference = engine != nullptr && std::strcmp(engine, "reference") == 0;
    const char* pruning = std::getenv("VARNHOLT_PRUNING");
    // Pruning stays on unless VARNHOLT_PRUNING is exactly "off"; statistics need VARNHOLT_STATS to
    // be exactly "1".
    s.pruning = pruning == nullptr || std::strcmp(pruning, "off") != 0;
    const char* stats = std::getenv("VARNHOLT_STATS");
    s.statistics = stats != nullptr && std::strcmp(stats, "1") == 0;
    unsigned cores = std::thread::hardware_concurrency();
    s.threads = cores > 0 ? static_cast<int>(cores) : 1;
    if (const char* threads = std::getenv("VARNHOLT_THREADS")) {
        int n = std::atoi(threads);
        // A count outside 1..1024, or text that atoi reads as 0, keeps the core count;
        // hardware_concurrency may report 0, hence one.
        if (n >= 1 && n <= 1024) s.threads = n;
    }
    return s;
}

}  // namespace curvature
