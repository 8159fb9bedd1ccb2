// The public entry of the analysis: both runs, with the plain sweeps or the fast engine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "analysis_runs.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/parallel.hpp"

namespace varnholt {

namespace runs {

// Bundles the worker count, the address of the chosen kernel set, the pruning option and the
// problem-triple count for the fast sweeps.
engine::SweepSettings sweepSettings(const Options& options) {
    return {engine::workerThreads(options.threads), &engine::kernelSet(options.kernels), options.pruning,
            options.problemTriplesKept};
}

// The length is always checked. Coordinates are checked only when options.checkCoordinates is set,
// and then the first fault found is thrown as a CoordinateError.
void checkInput(const Chain& chain, Fit fit, const Options& options) {
    checkLength(chain, fit);
    if (options.checkCoordinates)
        if (const std::optional<CoordinateFault> fault = unusableCoordinate(chain, fit)) throw CoordinateError(*fault);
}

void checkLength(const Chain& chain, Fit fit) {
    const int n = static_cast<int>(chain.atoms.size());
    // Circles need 4 atoms and spheres 5. A 3-atom chain gives "spheres need at least 5 atoms; the
    // chain has 3".
    if (n < fewestAtoms(fit))
        throw std::invalid_argument(std::string(name(fit)) + " need at least " +
                                    std::to_string(fewestAtoms(fit)) + " atoms; the chain has " + std::to_string(n));
}

}  // namespace runs

namespace {

using namespace runs;

template <class Records>
void sweepFast(const Chain& chain, Records& rec, float thickness, const Options& options,
               engine::SweepOutcome& out, ProgressMeter& meter) {
    const engine::SweepSettings settings = sweepSettings(options);
    // The fit is chosen at compile time, so only the sweep for this record type is instantiated.
    if constexpr (isCircles<Records>)
        engine::circleSweepFast(chain.atoms, rec, thickness, settings, out, meter);
    else
        engine::sphereSweepFast(chain.atoms, rec, thickness, settings, out, meter);
}

// The fast engine's first run counts the histogram against an upper bound
// of the thickness already; the statistics run then only sorts the radii it
// kept aside, unless the first run could not count (no bound, too many
// radii kept) or met radii its merge rules do not cover (the plain sweeps
// decide then).
template <class Records>
Sweeps<Records> runFast(const Chain& chain, const Options& options, ProgressMeter& meter,
                        std::int64_t combinations) {
    const int n = static_cast<int>(chain.atoms.size());
    Sweeps<Records> first(n);
    engine::SweepOutcome out;
    meter.expect(combinations);
    // Thickness 0.0f: no thickness is known before the first run.
    sweepFast(chain, first.records, 0.0f, options, out, meter);
    // Irregular radii drop this run, and the whole analysis restarts on the plain sweeps with the
    // same meter.
    if (out.irregular) return runPlain<Records>(chain, options, meter, combinations);
    first.take(out);
    const float thickness = thicknessOf(first.records);
    // Because of the short-circuit, histogramFromFirstRun is called only for a positive finite
    // thickness. The first run is returned when there is no usable thickness, or when its
    // histogram could already be counted.
    if (!positiveFinite(thickness) || first.histogramFromFirstRun(out, thickness, engine::workerThreads(options.threads)))
        return first;
    Sweeps<Records> statistics(n);
    engine::SweepOutcome again;
    // The meter expects a second full pass, since the statistics sweep covers every combination
    // again.
    meter.expect(combinations);
    sweepFast(chain, statistics.records, thickness, options, again, meter);
    if (again.irregular) return runPlain<Records>(chain, options, meter, combinations);
    statistics.take(again);
    // The histogram comes from the statistics sweep's tally, which was counted against the
    // thickness found by the first run.
    statistics.histogram = again.tally.counts;
    return statistics;
}

template <class Records>
Result analyseWith(const Chain& chain, Fit fit, const Options& options) {
    ProgressMeter meter(options.progress);
    const std::int64_t combinations = combinationsOf(int(chain.atoms.size()), fit);
    // Engine::Plain selects the plain sweeps. Any other engine value takes the fast path.
    Sweeps<Records> s = options.engine == Engine::Plain ? runPlain<Records>(chain, options, meter, combinations)
                                                        : runFast<Records>(chain, options, meter, combinations);
    meter.finish();
    return resultOf(s, fit, combinations);
}

}  // namespace

int fewestAtoms(Fit fit) { return fit == Fit::Circles ? 4 : 5; }

const char* name(Fit fit) { return fit == Fit::Circles ? "circles" : "spheres"; }

const char* singularName(Fit fit) { return fit == Fit::Circles ? "circle" : "sphere"; }

std::optional<Fit> fitNamed(std::string_view name) {
    if (name == "circles") return Fit::Circles;
    if (name == "spheres") return Fit::Spheres;
    return std::nullopt;
}

void forEachProblemTriple(const Chain& chain, const std::function<void(const ProblemTriple&)>& visit) {
    analysis::problemTriplesInOrder(chain.atoms, visit);
}

std::optional<CoordinateFault> unusableCoordinate(const Chain& chain, Fit fit) {
    // Spheres get the tighter bound.
    const double largest = fit == Fit::Spheres ? LARGESTSPHERECOORDINATE : LARGESTCOORDINATE;
    for (std::size_t a = 0; a < chain.atoms.size(); ++a)
        for (int m = 0; m < 3; ++m) {
            const float v = chain.atoms[a].coords[m];
            // Finiteness is tested first: fabs(NaN) >= largest is false, so a NaN would otherwise
            // pass the magnitude test.
            if (!std::isfinite(v)) return CoordinateFault{a, m, "is not a finite number"};
            if (std::fabs(v) >= largest) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", double(v));
                return CoordinateFault{a, m, std::string(value) + " is too large " +
                                                 (fit == Fit::Spheres
                                                      ? "for spheres (they take magnitudes below 1e4 Angstrom: "
                                                        "beyond, their determinants can overflow 32-bit floats)"
                                                      : "(the analysis takes magnitudes below 1e6 Angstrom)")};
            }
        }
    return std::nullopt;
}

CoordinateError::CoordinateError(const CoordinateFault& f)
    : std::invalid_argument(std::string("the ") + "xyz"[f.axis] + " coordinate of atom " + std::to_string(f.atom + 1) +
                            " " + f.why),
      fault(f) {}

std::int64_t combinationsOf(int atoms, Fit fit) {
    const int width = fit == Fit::Circles ? 3 : 4;
    // With fewer atoms than the width, no combination exists.
    if (atoms < width) return 0;
    __int128 c = 1;  // exact: every partial product is a binomial coefficient times t + 1
    // For 10 atoms and width 3: c goes 10, then 10*9/2 = 45, then 45*8/3 = 120, which is C(10,3).
    for (int t = 0; t < width; ++t) c = c * (atoms - t) / (t + 1);
    // Counts above the int64 range are clamped to INT64_MAX.
    return c > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(c);
}

// Names of the kernel sets the engine reports for this machine, in the order it lists them.
std::vector<std::string> kernelSets() {
    std::vector<std::string> names;
    for (const engine::KernelSet* s : engine::kernelSetsOfThisMachine()) names.push_back(s->name);
    return names;
}

Result analyse(const Chain& chain, Fit fit, const Options& options) {
    // Input is checked before any sweep or progress report starts.
    checkInput(chain, fit, options);
    return fit == Fit::Circles ? analyseWith<CircleRecords>(chain, fit, options)
                               : analyseWith<SphereRecords>(chain, fit, options);
}

}  // namespace varnholt
