#include "curvature/distance.hpp"

#include <cassert>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "curvature/console_lines.hpp"
#include "curvature/engine_settings.hpp"
#include "curvature/fast_sweeps.hpp"
#include "curvature/reference_sweeps.hpp"
#include "curvature/results.hpp"

namespace curvature {

namespace {

using Coordinates = std::vector<std::array<float, 3>>;

Coordinates coordinatesOf(const structure::AtomTable& atoms) {
    Coordinates c;
    c.reserve(atoms.size());
    for (const structure::Atom& a : atoms) c.push_back(a.COORDS);
    return c;
}

// What a first run of the fast engine leaves for the statistics run of the
// same chain. That run computes the very same records; only the histogram is
// new, and the first run has counted it as far as the bound of the thickness
// allows (HistogramPlan::Bounded).
template <class Records>
struct FirstRun {
    Coordinates coords;
    Records records;
    SweepOutcome outcome;
};

template <class Records>
std::optional<FirstRun<Records>>& lastFirstRun() {
    static std::optional<FirstRun<Records>> cache;
    return cache;
}

template <class Records>
void plainSweep(const structure::AtomTable& atoms, Records& rec, Histogram* histogram, float THICKNESS) {
    if constexpr (std::is_same_v<Records, CircleRecords>)
        circleSweepReference(atoms, rec, histogram, THICKNESS);
    else
        sphereSweepReference(atoms, rec, histogram, THICKNESS);
}

template <class Records>
void fastSweep(const structure::AtomTable& atoms, Records& rec, float THICKNESS, const EngineSettings& engine,
               SweepOutcome& out) {
    if constexpr (std::is_same_v<Records, CircleRecords>)
        circleSweepFast(atoms, rec, THICKNESS, engine.threads, out);
    else
        sphereSweepFast(atoms, rec, THICKNESS, engine.threads, out, engine.pruning);
}

void printProblems(const std::vector<ProblemTripleLine>& problems) {
    for (const ProblemTripleLine& p : problems) problemTriple(p.i, p.j, p.k, p.CROSSSQ);
}

// Fills the records (and in a statistics run HISTOGRAM) and writes the
// console lines exactly as the plain sweep would.
template <class Records>
void sweep(const structure::AtomTable& ATOMS, Records& rec, Histogram& HISTOGRAM, float THICKNESS) {
    const bool statistics = THICKNESS != 0.0f;
    const EngineSettings engine = engineSettings();
    std::optional<FirstRun<Records>>& cache = lastFirstRun<Records>();
    if (engine.reference) {
        cache.reset();
        plainSweep(ATOMS, rec, statistics ? &HISTOGRAM : nullptr, THICKNESS);
        return;
    }

    // The statistics run of the chain the last first run swept, with a
    // thickness within the bound that run counted against.
    if (statistics && cache && THICKNESS > 0.0f && THICKNESS <= cache->outcome.plan.THICKNESS &&
        cache->coords == coordinatesOf(ATOMS)) {
        printProblems(cache->outcome.problems);
        HISTOGRAM = cache->outcome.tally.counts;
        for (float R : cache->outcome.tally.kept) ++HISTOGRAM[histogramBin(R, THICKNESS) - 1];
        rec = std::move(cache->records);
        cache.reset();
        return;
    }
    cache.reset();

    const Records cleared = rec;
    SweepOutcome out;
    fastSweep(ATOMS, rec, THICKNESS, engine, out);
    if (out.irregular) {
        // A radius the merge rules do not cover: the plain sweep decides.
        rec = cleared;
        plainSweep(ATOMS, rec, statistics ? &HISTOGRAM : nullptr, THICKNESS);
        return;
    }
    printProblems(out.problems);
    if (engine.statistics) {
        const double n = rec.natoms, combinations = std::is_same_v<Records, CircleRecords>
                                                        ? n * (n - 1) * (n - 2) / 6
                                                        : n * (n - 1) * (n - 2) * (n - 3) / 24;
        std::fprintf(stderr, "varnholt: %s sweep of %.0f combinations, %lld skipped (%.1f %%)\n",
                     std::is_same_v<Records, CircleRecords> ? "circle" : "sphere", combinations,
                     static_cast<long long>(out.skipped), combinations > 0 ? 100.0 * out.skipped / combinations : 0.0);
        if (out.repairedAtoms > 0)
            std::fprintf(stderr, "varnholt: non-local minima of %d atoms computed again (%lld combinations)\n",
                         out.repairedAtoms, static_cast<long long>(out.repairedCombinations));
        if (out.prunedSweepFailed) std::fprintf(stderr, "varnholt: the pruned sweep was repeated in full\n");
    }
    if (statistics) {
        HISTOGRAM = out.tally.counts;
    } else if (out.plan.mode == HistogramPlan::Bounded && !out.keptOverflow) {
        cache = FirstRun<Records>{coordinatesOf(ATOMS), rec, std::move(out)};
    }
}

// The steps both analyses share: clear, announce a statistics run, sweep,
// hand the memory lists and local radii back, derive the per-atom results.
template <class Records, class Derive>
void analyse(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS, Derive derive) {
    assert(FRATIO.empty() && GLOBALRATIO.empty() && LOCALRADIUS.empty() && GLOBALRADIUS.empty() &&
           GLOBALCOMBINATION.empty());
    Records rec(static_cast<int>(ATOMS.size()), MEMORYCOMBINATIONS.values);
    if (THICKNESS != 0.0f) {
        statisticsPreamble();
        HISTOGRAM.fill(0);
    }
    sweep(ATOMS, rec, HISTOGRAM, THICKNESS);

    MEMORYRADII.values = rec.memR;
    MEMORYCOMBINATIONS.values = rec.memC;
    LOCALRADIUS = rec.local;
    AtomResults res = derive(rec);
    GLOBALRADIUS = std::move(res.GLOBALRADIUS);
    GLOBALCOMBINATION = std::move(res.GLOBALCOMBINATION);
    FRATIO = std::move(res.FRATIO);
    GLOBALRATIO = std::move(res.GLOBALRATIO);
}

}  // namespace

void CIRCLES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS) {
    analyse<CircleRecords>(ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                           MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS, circleResults);
}

void SPHERES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS) {
    analyse<SphereRecords>(ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                           MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS, sphereResults);
}

}  // namespace curvature
