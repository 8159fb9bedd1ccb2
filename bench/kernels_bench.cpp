// The batch kernels of each set on the rows of a real sweep: the certificates
// of runs of a pair's rows and the radii, per quadruple; and a memory list
// recomputed over every quadruple through one atom.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "analysis/sphere_records.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/kernel_set.hpp"
#include "engine/pruning/memory_replay.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/pruning/quadruples_through.hpp"
#include "varnholt/coordinates_file.hpp"

namespace {

using namespace varnholt;

struct Chain {
    std::vector<Atom> atoms;
    engine::PaddedColumns columns;
    engine::SpherePruning pruning;
    std::vector<std::array<int, 4>> runs;  // a sample of runs of rows (i, j, first k, last k), as a sweep has them
};

constexpr int RUN = 64;  // rows per run at most

// The chain to measure: VARNHOLT_BENCH_CHAIN, else the 500-atom synthetic chain beside the repository.
std::string benchChainPath() {
    const char* path = std::getenv("VARNHOLT_BENCH_CHAIN");
    return path ? path : VARNHOLT_DEFAULT_BENCH_CHAIN;
}

const Chain& chain(int lanes) {  // with one ball per batch of `lanes` last atoms
    static std::map<int, Chain> chains;
    auto found = chains.find(lanes);
    if (found != chains.end()) return found->second;
    const std::vector<Atom> atoms = readCoordinatesFile(benchChainPath())->atoms;
    analysis::SphereRecords rec(int(atoms.size()));
    const engine::HistogramPlan plan = engine::prepareSphereSweep(atoms, rec, 0.0f);
    Chain c{atoms, engine::PaddedColumns(atoms), {}, {}};
    c.pruning = engine::planSpherePruning(atoms, c.columns.view(), plan, rec.memory, lanes);
    std::mt19937 random(7);
    const int n = int(atoms.size());
    // Random pairs (i, j), each with up to RUN consecutive k from a random
    // start, all with ceilings (rows with something to skip), decided at once
    // as a sweep decides them.
    auto prunable = [&](int i, int j, int k) {
        return !std::isinf(std::max({c.pruning.ceilingAbove[i - 1], c.pruning.ceilingAbove[j - 1],
                                     c.pruning.ceilingAbove[k - 1]}));
    };
    for (int rows = 0; rows < 3000;) {
        const int i = 1 + random() % n, j = 1 + random() % n, k = 1 + random() % n;
        if (!(i < j && j < k && k < n - 8) || !prunable(i, j, k)) continue;
        int last = k;
        while (last + 1 < std::min(k + RUN, n - 8) && prunable(i, j, last + 1)) ++last;
        c.runs.push_back({i, j, k, last});
        rows += last - k + 1;
    }
    return chains.emplace(lanes, std::move(c)).first->second;
}

void skipRows(benchmark::State& state, const char* set) {
    const engine::KernelSet& kernels = engine::kernelSet(set);
    const Chain& c = chain(kernels.lanes);  // balls of one batch of last atoms
    const int n = int(c.atoms.size());
    std::vector<std::int32_t> rest(std::size_t(n) * RUN);
    std::vector<engine::RowRest> rows(RUN);
    engine::BallsOfPair ofPair;
    const engine::SkipRules rules{c.pruning.lastBinFrom, c.pruning.ceilingAbove.data(), c.pruning.chain,
                                  c.pruning.blocks(), &ofPair};
    std::int64_t quadruples = 0, grouped = 0;
    for (auto _ : state)
        for (const auto& [i, j, first, lastRow] : c.runs) {
            kernels.sphereSkipRows(c.columns.view(), i, j, first, lastRow, n, false, rules, rest.data(), rows.data(),
                                   grouped);
            for (int k = first; k <= lastRow; ++k) quadruples += n - k;
        }
    state.counters["ns/quadruple"] =
        benchmark::Counter(double(quadruples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["by blocks"] = double(grouped) / double(quadruples);
}

void radii(benchmark::State& state, const char* set) {
    const engine::KernelSet& kernels = engine::kernelSet(set);
    const Chain& c = chain(kernels.lanes);
    engine::QuadrupleLanes q{};
    float R[engine::MAXLANES];
    std::int32_t degenerate[engine::MAXLANES];
    std::int64_t quadruples = 0;
    for (auto _ : state)
        for (const auto& [i, j, k, lastRow] : c.runs) {
            for (int t = 0; t < kernels.lanes; ++t)
                q.atom[0][t] = i, q.atom[1][t] = j, q.atom[2][t] = k, q.atom[3][t] = k + 1 + t % 8;
            kernels.sphereRadii(c.columns.view(), q, kernels.lanes, R, degenerate);
            benchmark::DoNotOptimize(R);
            quadruples += kernels.lanes;
        }
    state.counters["ns/quadruple"] =
        benchmark::Counter(double(quadruples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The atom at range(0) quarters of the chain, on one thread with the
// default set: where the atom is last, its rows vary their third atom.
void memoryReplay(benchmark::State& state) {
    const engine::KernelSet& kernels = engine::kernelSet("");
    const Chain& c = chain(kernels.lanes);
    const int n = int(c.atoms.size()), atom = std::max(1, int(n * state.range(0) / 4));
    const int memory = analysis::SphereRecords(n).memory;
    std::vector<std::uint8_t> replay(n, 0);
    replay[atom - 1] = 1;
    std::vector<float> radii(std::size_t(n) * memory);
    std::vector<std::int32_t> combinations(radii.size() * 4);
    engine::ProgressMeter meter({});
    std::int64_t quadruples = 0;
    for (auto _ : state) {
        engine::replayMemoryLists(c.atoms, replay, radii, combinations, memory, kernels, true, 1, meter);
        quadruples += engine::countThroughAfter(n, atom, {0, 0, 0, 0});
    }
    state.counters["ns/quadruple"] =
        benchmark::Counter(double(quadruples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void registerAll() {
    for (const std::string& name : kernelSets()) {
        const char* set = engine::kernelSet(name).name;
        benchmark::RegisterBenchmark(("skip rows/" + name).c_str(), skipRows, set)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("sphere radii/" + name).c_str(), radii, set)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("memory replay/quarters", memoryReplay)
        ->DenseRange(1, 4)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        chain(engine::kernelSet("").lanes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kernels_bench: cannot read the chain to measure: %s (set VARNHOLT_BENCH_CHAIN)\n", e.what());
        return 1;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
