// What an analysis costs: the time (from measured rates) and the memory (from the sizes of the engine's arrays).
#include <cmath>

#include "analysis/memory_list.hpp"
#include "engine/histogram_tally.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/parallel.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/sweep_pieces.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt {

double expectedSeconds(int atoms, Fit fit, const Options& options) {
    const double combinations = double(combinationsOf(atoms, fit));
    if (options.engine == Engine::Plain) return 2 * combinations * (fit == Fit::Circles ? 6e-8 : 1.5e-7);
    // Core-seconds per combination of the fast engine. With pruning, whole
    // balls prove a larger share the longer the chain, so the rate falls with
    // the length: measured 1.9, 1.0, 0.68 and (projected from a partial run)
    // 0.47 ns at 500, 1000, 2000 and 5000 atoms.
    const double pruned = 1.0e-9 * std::pow(atoms / 1000.0, -0.5);
    const double perCombination = fit == Fit::Circles ? 2.6e-8 : (options.pruning ? pruned : 6e-8);
    return combinations * perCombination / engine::workerThreads(options.threads);
}

double expectedMemory(int atoms, Fit fit, const Options& options) {
    const double n = atoms, memory = analysis::memoryFor(atoms);
    const int width = fit == Fit::Circles ? 3 : 4;
    const double lists = n * memory * 4.0 * (1 + width) + n * 4.0;  // memory lists: radii, combinations, last entries
    const double minima = n * (4.0 + 4.0 * width + 1) * (fit == Fit::Circles ? 2 : 1);
    const double sphereExtras = fit == Fit::Spheres ? n * (4.0 + 16.0) : 0;  // skipped bounds, last degenerate
    // The pruning plan's distances between runs of third atoms and blocks of
    // the widest kernels (two floats each).
    const double runTable = fit == Fit::Spheres ? 8.0 * double(engine::runTableEntries(atoms, engine::MAXLANES)) : 0;
    const double piece = lists + minima + sphereExtras;
    const int threads = options.engine == Engine::Plain ? 1 : engine::workerThreads(options.threads);
    // Pieces are merged as they come, in order: about one a thread is alive at once.
    const double pieces = options.engine == Engine::Plain ? 1 : std::fmin(threads + 2.0, n);
    const double rows = fit == Fit::Spheres ? threads * 32.0 * (n + engine::MAXLANES + 1) * 4 : 0;
    // Radii kept aside until the thickness is known: a few thousand per atom
    // in the chains measured, never more than the cap.
    const double kept = 4.0 * std::fmin(double(engine::KEPTRADIICAP), 2000.0 * n);
    const double records = 3 * piece + n * 40;  // the result, the merged and the first run's records
    // The first problem triples of each piece, of the merged one and the result's.
    const double problems = fit == Fit::Circles ? (pieces + 2) * 16.0 * double(options.problemTriplesKept) : 0;
    return pieces * piece + rows + kept + records + runTable + problems;
}

}  // namespace varnholt
