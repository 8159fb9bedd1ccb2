// The fast engine against the plain sweeps: every record, the histogram, the
// problem triples and the counts must agree exactly, for any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "adversarial_chains.hpp"
#include "analysis/plain_sweeps.hpp"
#include "analysis/sphere_radius.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/kernel_set.hpp"
#include "program_data.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"

using varnholt::Fit;

namespace {

// Bitwise, so that infinities and NaNs compare too.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool sameProblems(const std::vector<varnholt::ProblemTriple>& a, const std::vector<varnholt::ProblemTriple>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
        return p.i == q.i && p.j == q.j && p.k == q.k && std::memcmp(&p.crossSquared, &q.crossSquared, 4) == 0;
    });
}

void expectSame(const varnholt::Result& ref, const varnholt::Result& fast, const std::string& what) {
    EXPECT_TRUE(sameProblems(ref.problemTriples, fast.problemTriples)) << what;
    EXPECT_EQ(ref.histogram, fast.histogram) << what;
    EXPECT_EQ(ref.counts.combinations, fast.counts.combinations) << what;
    EXPECT_EQ(ref.counts.degenerate, fast.counts.degenerate) << what;
    EXPECT_TRUE(sameBits({ref.thickness}, {fast.thickness})) << what;
    EXPECT_EQ(ref.thicknessAtom, fast.thicknessAtom) << what;
    EXPECT_TRUE(sameBits(ref.localRadius, fast.localRadius)) << what;
    EXPECT_TRUE(sameBits(ref.globalRadius, fast.globalRadius)) << what;
    EXPECT_TRUE(sameBits(ref.fRatio, fast.fRatio)) << what;
    EXPECT_TRUE(sameBits(ref.globalRatio, fast.globalRatio)) << what;
    EXPECT_EQ(ref.globalCombination, fast.globalCombination) << what;
    EXPECT_TRUE(sameBits(ref.memoryRadii, fast.memoryRadii)) << what;
    EXPECT_EQ(ref.memoryCombinations, fast.memoryCombinations) << what;
}

varnholt::Result analyse(const varnholt::Chain& chain, Fit fit, varnholt::Engine engine, int threads,
                         const std::string& kernels = "") {
    varnholt::Options options;
    options.engine = engine;
    options.threads = threads;
    options.kernels = kernels;
    options.checkCoordinates = false;  // the engines agree on any coordinates, the dialogue's too
    return varnholt::analyse(chain, fit, options);
}

// A run of the fast engine: its threads and its kernel set.
struct FastRun {
    int threads;
    std::string kernels;
};

// Every kernel set of the machine with one and with three threads; the
// fastest with two and with eight besides.
std::vector<FastRun> fastRuns() {
    std::vector<FastRun> runs;
    for (const std::string& k : varnholt::kernelSets())
        for (int threads : {1, 3}) runs.push_back({threads, k});
    for (int threads : {2, 8}) runs.push_back({threads, varnholt::kernelSets().front()});
    return runs;
}

// The statistics run of the fast engine usually reuses the first run's
// sweep; a sweep against a given thickness is checked here on its own. An
// ordinary chain (no radius that is not a number or infinite) never leaves
// the fast sweep to the plain one (irregular).
void expectSameStatisticsSweep(const varnholt::Chain& chain, Fit fit, float thickness, int threads,
                               const std::string& kernels, bool ordinary, const std::string& what) {
    namespace A = varnholt::analysis;
    namespace E = varnholt::engine;
    const int n = static_cast<int>(chain.atoms.size());
    varnholt::Histogram plain{};
    A::SweepLog log;
    E::SweepOutcome out;
    E::ProgressMeter meter({});
    const E::SweepSettings settings{threads, &E::kernelSet(kernels), true};
    auto rowDone = [](std::int64_t) {};
    if (fit == Fit::Circles) {
        A::CircleRecords a(n), b(n);
        A::circleSweepPlain(chain.atoms, a, &plain, thickness, log, rowDone);
        E::circleSweepFast(chain.atoms, b, thickness, settings, out, meter);
        EXPECT_TRUE(out.irregular || (sameBits(a.memoryRadii, b.memoryRadii) &&
                                      sameBits(a.separatedMin, b.separatedMin) && sameBits(a.mixedMin, b.mixedMin)))
            << what;
    } else {
        A::SphereRecords a(n), b(n);
        A::sphereSweepPlain(chain.atoms, a, &plain, thickness, log, rowDone);
        E::sphereSweepFast(chain.atoms, b, thickness, settings, out, meter);
        EXPECT_TRUE(out.irregular ||
                    (sameBits(a.memoryRadii, b.memoryRadii) && sameBits(a.nonlocalMin, b.nonlocalMin)))
            << what;
    }
    if (ordinary) {
        EXPECT_FALSE(out.irregular) << what;
    }
    if (!out.irregular) {
        EXPECT_EQ(plain, out.tally.counts) << what;
    }
}

// The plain sweeps' result of a test chain, computed once for all the runs
// compared with it.
const varnholt::Result& plainResult(const std::string& name, const varnholt::Chain& chain, Fit fit) {
    static std::map<std::pair<std::string, Fit>, varnholt::Result> computed;
    auto [at, fresh] = computed.try_emplace({name, fit});
    if (fresh) at->second = analyse(chain, fit, varnholt::Engine::Plain, 1);
    return at->second;
}

class EngineDifferential : public ::testing::TestWithParam<FastRun> {
protected:
    void compareEngines(const std::string& name, const varnholt::Chain& chain, bool ordinary) {
        const FastRun run = GetParam();
        for (Fit fit : {Fit::Circles, Fit::Spheres}) {
            const std::string what = name + ", " + std::string(varnholt::name(fit)) + ", threads " +
                                     std::to_string(run.threads) + ", kernels " + run.kernels;
            const varnholt::Result& ref = plainResult(name, chain, fit);
            expectSame(ref, analyse(chain, fit, varnholt::Engine::Fast, run.threads, run.kernels), what);
            if (ref.hasThickness())
                expectSameStatisticsSweep(chain, fit, ref.thickness, run.threads, run.kernels, ordinary, what);
        }
    }
};

}  // namespace

TEST_P(EngineDifferential, RealChains) {
    for (const char* file : {"1l2yA.dat", "1lcdA.hlx"}) {
        std::optional<varnholt::Chain> chain = varnholt::readCoordinatesFile(testDataPath(file));
        ASSERT_TRUE(chain.has_value());
        compareEngines(file, *chain, true);
    }
}

TEST_P(EngineDifferential, AdversarialChains) {
    for (const auto& [name, chain] : adversarial::chains())
        compareEngines(name, chain, name != "overflowing coordinates");
}

INSTANTIATE_TEST_SUITE_P(Runs, EngineDifferential, ::testing::ValuesIn(fastRuns()),
                         [](const ::testing::TestParamInfo<FastRun>& info) {
                             return info.param.kernels + "_threads" + std::to_string(info.param.threads);
                         });

TEST(EngineDifferentialChains, AdversarialChainsReallyAreAdversarial) {
    auto chains = adversarial::chains();
    auto find = [&](const std::string& name) {
        return std::find_if(chains.begin(), chains.end(), [&](const auto& c) { return c.first == name; })->second;
    };
    const varnholt::Engine plain = varnholt::Engine::Plain;
    EXPECT_FALSE(analyse(find("problem triples"), Fit::Circles, plain, 1).problemTriples.empty());
    const varnholt::Result huge = analyse(find("overflowing coordinates"), Fit::Circles, plain, 1);
    EXPECT_TRUE(std::any_of(huge.memoryRadii.begin(), huge.memoryRadii.end(), [](float r) { return std::isnan(r); }));
    const varnholt::Result lattice = analyse(find("lattice walk"), Fit::Spheres, plain, 1);
    EXPECT_GT(lattice.counts.degenerate, 0);
    float smallest = *std::min_element(lattice.memoryRadii.begin(), lattice.memoryRadii.end(),
                                       [](float a, float b) { return (a == 0 ? 1e30f : a) < (b == 0 ? 1e30f : b); });
    EXPECT_LT(smallest, lattice.thickness);  // radii below the thickness: emptied minima
    EXPECT_FALSE(analyse(find("straight line"), Fit::Spheres, plain, 1).hasThickness());
    const varnholt::Chain& zero = find("a zero radius");
    const auto at = [&](int p) { return zero.atoms[p - 1].coords; };
    const varnholt::analysis::SphereRadius z = varnholt::analysis::sphereRadius(at(6), at(17), at(28), at(39));
    EXPECT_TRUE(!z.degenerate && z.R == 0.0f);
    // The fast engine takes it itself (the plain sweeps skip nothing).
    EXPECT_GT(analyse(zero, Fit::Spheres, varnholt::Engine::Fast, 4).counts.skipped, 0);
}

// Each thread keeps its workspace from one analysis to the next: two chains
// of the same length analysed in turn, on one thread and on three, each give
// what the plain sweeps give. (Bounds it keeps are known by the address of
// the chain's own data, which the next chain's may take.)
TEST(EngineDifferentialChains, AnAnalysisAfterAnotherOfTheSameLengthKeepsNothingOfIt) {
    std::optional<varnholt::Chain> first = varnholt::readCoordinatesFile(testDataPath("1lcdA.hlx"));
    ASSERT_TRUE(first.has_value());
    // Drawn together: bounds kept from the first chain would prove its own
    // longer distances for the second.
    varnholt::Chain second = *first;
    for (varnholt::Atom& atom : second.atoms)
        for (float& x : atom.coords) x *= 0.7f;
    for (int threads : {1, 3})
        for (int round = 0; round < 2; ++round)
            for (const varnholt::Chain* chain : {&*first, &second}) {
                const std::string what = std::string(chain == &second ? "drawn together" : "1lcdA") + ", threads " +
                                         std::to_string(threads) + ", round " + std::to_string(round);
                expectSame(plainResult(chain == &second ? "1lcdA drawn together" : "1lcdA.hlx", *chain, Fit::Spheres),
                           analyse(*chain, Fit::Spheres, varnholt::Engine::Fast, threads), what);
            }
}
