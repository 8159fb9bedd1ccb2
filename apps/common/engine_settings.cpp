// Reading the VARNHOLT_* variables, and the statistics lines they ask for.
#include "common/engine_settings.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace common {

namespace {
// True only when the variable is set and equals `value` exactly, so an unset variable and any
// other spelling, such as "Plain" or "1 ", read as false.
bool is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v != nullptr && std::strcmp(v, value) == 0;
}
}  // namespace

EngineSettings engineSettingsFromEnvironment() {
    EngineSettings s;
    // Both "reference" and "plain" choose the plain engine; any other value keeps the engine that
    // Options starts with.
    if (is("VARNHOLT_ENGINE", "reference") || is("VARNHOLT_ENGINE", "plain"))
        s.options.engine = varnholt::Engine::Plain;
    // Pruning stays on unless the variable is exactly "off".
    s.options.pruning = !is("VARNHOLT_PRUNING", "off");
    s.statistics = is("VARNHOLT_STATS", "1");
    // The name is stored unchecked, even when empty; kernelsSettingError is what rejects a name
    // this machine does not run.
    if (const char* kernels = std::getenv("VARNHOLT_KERNELS")) s.options.kernels = kernels;
    if (const char* threads = std::getenv("VARNHOLT_THREADS")) {
        // atoi gives 0 for text that is not a number, which falls outside 1..1024 like "2000"
        // does, so such values keep the default thread count; "8" sets 8 threads.
        int n = std::atoi(threads);
        if (n >= 1 && n <= 1024) s.options.threads = n;
    }
    return s;
}

namespace {
// Example: {"avx2", "baseline"} gives "avx2, baseline"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}
}  // namespace

std::optional<std::string> kernelsSettingError() {
    const char* asked = std::getenv("VARNHOLT_KERNELS");
    // An empty value counts as unset here, as it does in kernelSetLines.
    if (asked == nullptr || *asked == '\0') return std::nullopt;
    const std::vector<std::string> sets = varnholt::kernelSets();
    // Names are compared exactly, so case and surrounding blanks matter.
    for (const std::string& s : sets)
        if (s == asked) return std::nullopt;
    return std::string("VARNHOLT_KERNELS=") + asked + " names no kernel set this machine runs (it runs: " +
           joined(sets) + ")";
}

std::string kernelSetLines() {
    const std::vector<std::string> sets = varnholt::kernelSets();
    // front() needs kernelSets to give at least one set; when nothing is asked, the first set is
    // reported as the one in use.
    std::string inUse = sets.front();
    if (const char* asked = std::getenv("VARNHOLT_KERNELS"); asked != nullptr && *asked != '\0')
        inUse = kernelsSettingError() ? std::string("none (VARNHOLT_KERNELS=") + asked + " is not one of them)"
                                      : std::string(asked) + " (VARNHOLT_KERNELS)";
    return "kernel sets this machine runs: " + joined(sets) + "\nkernel set in use: " + inUse;
}

void printEngineStatistics(const varnholt::Result& r) {
    // A count of 0 prints 0.0 % instead of dividing by zero; 250 skipped of 1000 combinations
    // prints 25.0 %.
    const double combinations = double(r.counts.combinations);
    std::fprintf(stderr, "varnholt: %s sweep of %.0f combinations, %lld skipped (%.1f %%; %.1f %% by blocks)\n",
                 varnholt::singularName(r.fit), combinations,
                 static_cast<long long>(r.counts.skipped),
                 combinations > 0 ? 100.0 * double(r.counts.skipped) / combinations : 0.0,
                 combinations > 0 ? 100.0 * double(r.counts.skippedByBlock) / combinations : 0.0);
    // The remaining lines appear only when the engine noted something of that kind.
    if (r.engineNotes.repairedAtoms > 0)
        std::fprintf(stderr, "varnholt: non-local minima of %d atoms computed again (%lld combinations)\n",
                     r.engineNotes.repairedAtoms, static_cast<long long>(r.engineNotes.repairedCombinations));
    if (r.engineNotes.prunedSweepRepeated) std::fprintf(stderr, "varnholt: the pruned sweep was repeated in full\n");
    if (r.engineNotes.keptRadii > 0)
        std::fprintf(stderr, "varnholt: %lld radii kept aside until the thickness was known\n",
                     static_cast<long long>(r.engineNotes.keptRadii));
}

}  // namespace common
