// The public entry of the analysis: both runs, with the plain sweeps or the fast engine.
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "analysis/atom_results.hpp"
#include "analysis/histogram_bin.hpp"
#include "analysis/plain_sweeps.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/parallel.hpp"
#include "engine/progress_meter.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt {

namespace {

using analysis::CircleRecords;
using analysis::SphereRecords;
using engine::ProgressMeter;

template <class Records>
constexpr bool isCircles = std::is_same_v<Records, CircleRecords>;

std::int64_t combinationsOf(int n, int width) {
    std::int64_t c = 1;
    for (int t = 0; t < width; ++t) c = c * (n - t) / (t + 1);
    return n < width ? 0 : c;
}

template <class Records>
void sweepPlain(const Chain& chain, Records& rec, Histogram* histogram, float thickness, analysis::SweepLog& log,
                ProgressMeter& meter) {
    const analysis::RowDone rowDone = [&meter](std::int64_t combinations) {
        meter.add(combinations);
        meter.report();
        meter.throwIfStopped();
    };
    if constexpr (isCircles<Records>)
        analysis::circleSweepPlain(chain.atoms, rec, histogram, thickness, log, rowDone);
    else
        analysis::sphereSweepPlain(chain.atoms, rec, histogram, thickness, log, rowDone);
}

template <class Records>
void sweepFast(const Chain& chain, Records& rec, float thickness, const Options& options,
               engine::SweepOutcome& out, ProgressMeter& meter) {
    const int threads = engine::workerThreads(options.threads);
    if constexpr (isCircles<Records>)
        engine::circleSweepFast(chain.atoms, rec, thickness, threads, out, meter);
    else
        engine::sphereSweepFast(chain.atoms, rec, thickness, threads, out, options.pruning, meter);
}

// The records and histogram of the two runs. Both runs compute the very
// same records; the statistics run adds the histogram.
template <class Records>
struct Sweeps {
    Records records;
    std::optional<Histogram> histogram;
    analysis::SweepLog log;
    std::int64_t skipped = 0;
    EngineNotes notes;
    explicit Sweeps(int n) : records(n) {}
};

template <class Records>
analysis::AtomResults derive(const Records& rec) {
    if constexpr (isCircles<Records>)
        return analysis::circleResults(rec);
    else
        return analysis::sphereResults(rec);
}

bool positiveFinite(float thickness) { return thickness > 0.0f && std::isfinite(thickness); }

template <class Records>
Sweeps<Records> runPlain(const Chain& chain, ProgressMeter& meter, std::int64_t combinations) {
    const int n = static_cast<int>(chain.atoms.size());
    Sweeps<Records> first(n);
    meter.expect(2 * combinations);
    sweepPlain(chain, first.records, nullptr, 0.0f, first.log, meter);
    const float thickness = analysis::smallestRadius(derive(first.records).globalRadius);
    if (!positiveFinite(thickness)) return first;
    Sweeps<Records> statistics(n);
    statistics.histogram.emplace();
    statistics.histogram->fill(0);
    sweepPlain(chain, statistics.records, &*statistics.histogram, thickness, statistics.log, meter);
    return statistics;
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
    sweepFast(chain, first.records, 0.0f, options, out, meter);
    if (out.irregular) return runPlain<Records>(chain, meter, combinations);

    auto take = [](Sweeps<Records>& s, engine::SweepOutcome& o) {
        s.log.problems = std::move(o.problems);
        s.log.degenerate = o.degenerate;
        s.skipped = o.skipped;
        s.notes = {o.repairedAtoms, o.repairedCombinations, o.prunedSweepFailed};
    };
    take(first, out);
    const float thickness = analysis::smallestRadius(derive(first.records).globalRadius);
    if (!positiveFinite(thickness)) return first;
    if (out.plan.mode == engine::HistogramPlan::Bounded && !out.keptOverflow && thickness <= out.plan.thickness) {
        first.histogram = out.tally.counts;
        for (float R : out.tally.kept) ++(*first.histogram)[analysis::histogramBin(R, thickness) - 1];
        return first;
    }
    Sweeps<Records> statistics(n);
    engine::SweepOutcome again;
    meter.expect(combinations);
    sweepFast(chain, statistics.records, thickness, options, again, meter);
    if (again.irregular) return runPlain<Records>(chain, meter, combinations);
    take(statistics, again);
    statistics.histogram = again.tally.counts;
    return statistics;
}

template <class Records>
Result analyseWith(const Chain& chain, Fit fit, const Options& options) {
    const int n = static_cast<int>(chain.atoms.size());
    ProgressMeter meter(options.progress);
    Result r;
    r.fit = fit;
    r.width = isCircles<Records> ? 3 : 4;
    r.counts.combinations = combinationsOf(n, r.width);
    Sweeps<Records> s = options.engine == Engine::Plain
                            ? runPlain<Records>(chain, meter, r.counts.combinations)
                            : runFast<Records>(chain, options, meter, r.counts.combinations);
    meter.finish();

    analysis::AtomResults atoms = derive(s.records);
    r.memory = s.records.memory;
    r.localRadius = std::move(s.records.localRadius);
    r.memoryRadii = std::move(s.records.memoryRadii);
    r.memoryCombinations = std::move(s.records.memoryCombinations);
    r.globalRadius = std::move(atoms.globalRadius);
    r.fRatio = std::move(atoms.fRatio);
    r.globalRatio = std::move(atoms.globalRatio);
    r.globalCombination = std::move(atoms.globalCombination);
    r.thickness = analysis::smallestRadius(r.globalRadius);
    if (positiveFinite(r.thickness)) r.thicknessAtom = analysis::thicknessAtom(r.globalRadius);
    r.histogram = s.histogram;
    r.problemTriples = std::move(s.log.problems);
    r.counts.degenerate = s.log.degenerate;
    r.counts.skipped = s.skipped;
    r.engineNotes = s.notes;
    return r;
}

}  // namespace

int fewestAtoms(Fit fit) { return fit == Fit::Circles ? 4 : 5; }

Result analyse(const Chain& chain, Fit fit, const Options& options) {
    const int n = static_cast<int>(chain.atoms.size());
    if (n < fewestAtoms(fit))
        throw std::invalid_argument(std::string(fit == Fit::Circles ? "circles" : "spheres") + " need at least " +
                                    std::to_string(fewestAtoms(fit)) + " atoms; the chain has " + std::to_string(n));
    return fit == Fit::Circles ? analyseWith<CircleRecords>(chain, fit, options)
                               : analyseWith<SphereRecords>(chain, fit, options);
}

}  // namespace varnholt
