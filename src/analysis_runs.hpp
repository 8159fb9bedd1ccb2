// The two runs of an analysis and the result they make: what analyse() and
// analyseShared() have in common.
#pragma once
#include <cmath>
#include <optional>
#include <type_traits>

#include "analysis/atom_results.hpp"
#include "analysis/histogram_bin.hpp"
#include "analysis/plain_sweeps.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/progress_meter.hpp"
#include "engine/sweep_outcome.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::runs {

using analysis::CircleRecords;
using analysis::SphereRecords;
using engine::ProgressMeter;

template <class Records>
constexpr bool isCircles = std::is_same_v<Records, CircleRecords>;

template <class Records>
constexpr Fit fitOf = isCircles<Records> ? Fit::Circles : Fit::Spheres;

inline bool positiveFinite(float thickness) { return thickness > 0.0f && std::isfinite(thickness); }

template <class Records>
analysis::AtomResults derive(const Records& rec) {
    if constexpr (isCircles<Records>)
        return analysis::circleResults(rec);
    else
        return analysis::sphereResults(rec);
}

template <class Records>
float thicknessOf(const Records& rec) {
    return analysis::smallestRadius(derive(rec).globalRadius);
}

// The records and histogram of the two runs. Both runs compute the very
// same records; the statistics run adds the histogram.
template <class Records>
struct Sweeps {
    Records records;
    std::optional<Histogram> histogram;
    analysis::SweepLog log;
    std::int64_t skipped = 0, skippedByBlock = 0;
    EngineNotes notes;
    explicit Sweeps(int n) : records(n) {}
    Sweeps(Records r) : records(std::move(r)) {}

    // What a fast sweep noted besides the records.
    void take(engine::SweepOutcome& o) {
        log.problems = std::move(o.problems);
        log.degenerate = o.degenerate;
        skipped = o.skipped;
        skippedByBlock = o.skippedByBlock;
        notes = {o.repairedAtoms, o.repairedCombinations, o.prunedSweepRepeated,
                 static_cast<std::int64_t>(o.tally.kept.size())};
    }

    // The histogram of the statistics run from the first run's counts, where
    // that run counted against a bound the thickness does not exceed and
    // kept every radius the bound could not place.
    bool histogramFromFirstRun(const engine::SweepOutcome& o, float thickness, int threads) {
        if (o.plan.mode != engine::HistogramPlan::Bounded || o.keptOverflow || thickness > o.plan.thickness)
            return false;
        histogram = o.tally.counts;
        engine::countKept(o.tally.kept, thickness, threads, *histogram);
        return true;
    }
};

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

// Both runs with the plain sweeps, as the analysis is defined.
template <class Records>
Sweeps<Records> runPlain(const Chain& chain, const Options& options, ProgressMeter& meter, std::int64_t combinations) {
    const int n = static_cast<int>(chain.atoms.size());
    Sweeps<Records> first(n);
    first.log.problems.kept = options.problemTriplesKept;
    meter.expect(2 * combinations);
    sweepPlain(chain, first.records, nullptr, 0.0f, first.log, meter);
    const float thickness = thicknessOf(first.records);
    if (!positiveFinite(thickness)) return first;
    Sweeps<Records> statistics(n);
    statistics.log.problems.kept = options.problemTriplesKept;
    statistics.histogram.emplace();
    statistics.histogram->fill(0);
    sweepPlain(chain, statistics.records, &*statistics.histogram, thickness, statistics.log, meter);
    return statistics;
}

template <class Records>
Result resultOf(Sweeps<Records>& s, Fit fit, std::int64_t combinations) {
    Result r;
    r.fit = fit;
    r.width = isCircles<Records> ? 3 : 4;
    r.counts.combinations = combinations;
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
    r.problemTriples = std::move(s.log.problems.first);
    r.counts.problemTriples = s.log.problems.count;
    r.counts.degenerate = s.log.degenerate;
    r.counts.skipped = s.skipped;
    r.counts.skippedByBlock = s.skippedByBlock;
    r.engineNotes = s.notes;
    return r;
}

// A chain long enough for the analysis, or std::invalid_argument.
void checkLength(const Chain& chain, Fit fit);
// The length, and the coordinates when the options ask for it.
void checkInput(const Chain& chain, Fit fit, const Options& options);

// The fast engine's settings from the options (std::invalid_argument for a kernel set there is not).
engine::SweepSettings sweepSettings(const Options& options);

}  // namespace varnholt::runs
