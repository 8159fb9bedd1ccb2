// An analysis shared among processes: ranges of first atoms swept apart, their pieces merged in order on process 0.
#include "varnholt/shared_analysis.hpp"

#include <cstring>

#include "analysis_runs.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/parallel.hpp"
#include "engine/piece_codec.hpp"

namespace varnholt {

namespace {

using namespace runs;

// The sweep of one run, shared: every process sweeps its range, process 0
// merges and hands the pieces to the records. A pruned sphere sweep that
// cannot be shown sound is swept again by all, unpruned, as in one process.
template <class Records>
std::optional<std::pair<Records, engine::SweepOutcome>> sharedSweep(const Chain& chain, float thickness,
                                                                    const Options& options, Collective& c,
                                                                    ProgressMeter& meter) {
    // Atoms per combination: 3 for circles and 4 for spheres.
    constexpr int width = isCircles<Records> ? 3 : 4;
    const int n = static_cast<int>(chain.atoms.size());
    const engine::SweepSettings settings = sweepSettings(options);
    Records rec(n);
    engine::SweepOutcome out;
    engine::HistogramPlan plan;
    // Each process prepares its own plan from the same chain and thickness before sweeping its
    // range.
    if constexpr (isCircles<Records>)
        plan = engine::prepareCircleSweep(chain.atoms, rec, thickness);
    else
        plan = engine::prepareSphereSweep(chain.atoms, rec, thickness, settings.kernelSet());
    out.plan = plan;
    const std::vector<engine::OuterRange> ranges = engine::shareRanges(n, width, c.size());
    // A rank past the ranges that shareRanges returned gets OuterRange{1, 0}. It still takes part
    // in every gather and broadcast below, which every process must reach.
    const engine::OuterRange mine = c.rank() < int(ranges.size()) ? ranges[c.rank()] : engine::OuterRange{1, 0};
    // Each process expects an equal share of the combinations, rounded down by integer division.
    meter.expect(combinationsOf(n, fitOf<Records>) / c.size());

    engine::SpherePruning pruning;
    // Only spheres take pruning; circles keep the default SpherePruning.
    if constexpr (!isCircles<Records>) pruning = engine::spherePruningFor(chain.atoms, plan, rec.memory, settings);
    for (;;) {
        std::string piece;
        if constexpr (isCircles<Records>)
            piece = engine::encodePiece(engine::circleShare(chain.atoms, rec.memory, plan, mine, settings, meter));
        else
            piece = engine::encodePiece(engine::sphereShare(chain.atoms, rec.memory, plan, pruning, mine, settings, meter));
        // Every process encodes and gathers its piece, but only process 0 uses the gathered
        // pieces.
        const std::vector<std::string> pieces = c.gather(piece);
        std::string verdict = "done";
        if (c.rank() == 0) {
            if constexpr (isCircles<Records>) {
                engine::CirclePiece merged(n, rec.memory);
                // Pieces are merged one after another in the order gather returned them, starting
                // from an empty piece.
                for (const std::string& p : pieces) {
                    engine::CirclePiece later = engine::decodeCirclePiece(p, n, rec.memory);
                    merged.mergePieceLater(later);
                }
                engine::finishCircleSweep(merged, rec, out);
            } else {
                engine::SpherePiece merged(n, rec.memory);
                for (const std::string& p : pieces) {
                    engine::SpherePiece later = engine::decodeSpherePiece(p, n, rec.memory);
                    merged.mergePieceLater(later);
                }
                // When finishSphereSweep returns false, every process is asked to sweep again.
                if (!engine::finishSphereSweep(chain.atoms, merged, rec, pruning, settings, out, meter)) verdict = "again";
            }
        }
        // Process 0's verdict reaches every process, so all of them leave the loop or repeat it
        // together.
        if (c.broadcast(verdict) == "done") break;
        out.prunedSweepRepeated = true;
        pruning = engine::SpherePruning{};
    }
    // Only process 0 holds the merged records; the others return nothing.
    if (c.rank() != 0) return std::nullopt;
    return std::make_pair(std::move(rec), std::move(out));
}

// A command letter with a float after it.
std::string commandWith(char letter, float v) {
    // The command is 1 + sizeof(float) bytes: the letter, then the float's raw bytes. With a
    // 4-byte float, 's' and a thickness make 5 bytes.
    std::string bytes(1 + sizeof v, letter);
    std::memcpy(bytes.data() + 1, &v, sizeof v);
    return bytes;
}
float floatOf(const std::string& bytes) {
    // Reads the float's bytes back from just after the letter. It is called only on an 's'
    // command, which commandWith built with those bytes.
    float v = 0;
    std::memcpy(&v, bytes.data() + 1, sizeof v);
    return v;
}

// Process 0 decides after each run and tells the others: "d" done, "p" the
// plain sweeps (on process 0 alone), "s" + thickness a statistics sweep.
template <class Records>
std::optional<Result> analyseSharedWith(const Chain& chain, Fit fit, const Options& options, Collective& c) {
    ProgressMeter meter(options.progress);
    const std::int64_t combinations = combinationsOf(int(chain.atoms.size()), fit);
    // Under the plain engine only process 0 computes. The others return at once and make no
    // collective calls.
    if (options.engine == Engine::Plain) {
        if (c.rank() != 0) return std::nullopt;
        Sweeps<Records> s = runPlain<Records>(chain, options, meter, combinations);
        meter.finish();
        return resultOf(s, fit, combinations);
    }
    // Thickness 0.0f for the first run, as in one process.
    auto first = sharedSweep<Records>(chain, 0.0f, options, c, meter);
    std::optional<Sweeps<Records>> result;
    // Processes other than 0 keep "d" here and learn the real command from the broadcast.
    std::string command = "d";
    if (first) {
        if (first->second.irregular) {
            command = "p";
        } else {
            result.emplace(std::move(first->first));
            result->take(first->second);
            const float thickness = thicknessOf(result->records);
            // A statistics sweep is asked for only when the thickness is positive and finite and
            // the first run could not count the histogram.
            if (positiveFinite(thickness) && !result->histogramFromFirstRun(first->second, thickness,
                                                                          engine::workerThreads(options.threads)))
                command = commandWith('s', thickness);
        }
    }
    // Every process takes process 0's command, so all of them join the statistics sweep, or none
    // do.
    command = c.broadcast(command);
    char next = command[0];
    if (next == 's') {
        // floatOf passes process 0's thickness to every process.
        auto statistics = sharedSweep<Records>(chain, floatOf(command), options, c, meter);
        if (statistics && statistics->second.irregular) {
            next = 'p';
        } else if (statistics) {
            result.emplace(std::move(statistics->first));
            result->take(statistics->second);
            result->histogram = statistics->second.tally.counts;
        }
    }
    // Processes other than 0 stop here and return no result.
    if (c.rank() != 0) return std::nullopt;
    // Radii the merge rules do not cover: the plain sweeps decide, as in one process.
    if (next == 'p') result.emplace(runPlain<Records>(chain, options, meter, combinations));
    meter.finish();
    return resultOf(*result, fit, combinations);
}

}  // namespace

std::optional<Result> analyseShared(const Chain& chain, Fit fit, const Options& options, Collective& collective) {
    // Input is checked on every process before any collective call is made.
    checkInput(chain, fit, options);
    return fit == Fit::Circles ? analyseSharedWith<CircleRecords>(chain, fit, options, collective)
                               : analyseSharedWith<SphereRecords>(chain, fit, options, collective);
}

}  // namespace varnholt
