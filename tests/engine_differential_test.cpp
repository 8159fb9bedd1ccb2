// The fast engine against the plain sweep: every record, the histogram and
// the console lines must agree exactly, for any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "adversarial_chains.hpp"
#include "chains.hpp"
#include "curvature/distance.hpp"
#include "driver/file_stages.hpp"
#include "program_data.hpp"
#include "structure/import.hpp"

namespace {

struct BothRuns {
    RunResult first, statistics;
};

template <class Analysis>
BothRuns bothRuns(Analysis analysis, int width, const structure::AtomTable& atoms, const char* engine,
                  const char* threads) {
    setenv("VARNHOLT_ENGINE", engine, 1);
    setenv("VARNHOLT_THREADS", threads, 1);
    BothRuns r;
    r.first = runAnalysis(analysis, width, atoms, 0.0f);
    float thickness = driver::smallestRadius(r.first.GLOBALRADIUS);
    if (thickness > 0.0f && std::isfinite(thickness)) r.statistics = runAnalysis(analysis, width, atoms, thickness);
    unsetenv("VARNHOLT_ENGINE");
    unsetenv("VARNHOLT_THREADS");
    return r;
}

// Bitwise, so that infinities and NaNs compare too.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void expectSame(const RunResult& ref, const RunResult& fast, const std::string& what) {
    EXPECT_EQ(ref.console, fast.console) << what;
    EXPECT_EQ(ref.HISTOGRAM, fast.HISTOGRAM) << what;
    EXPECT_TRUE(sameBits(ref.LOCALRADIUS, fast.LOCALRADIUS)) << what;
    EXPECT_TRUE(sameBits(ref.GLOBALRADIUS, fast.GLOBALRADIUS)) << what;
    EXPECT_TRUE(sameBits(ref.FRATIO, fast.FRATIO)) << what;
    EXPECT_TRUE(sameBits(ref.GLOBALRATIO, fast.GLOBALRATIO)) << what;
    EXPECT_EQ(ref.GLOBALCOMBINATION, fast.GLOBALCOMBINATION) << what;
    EXPECT_TRUE(sameBits(ref.MEMORYRADII.values, fast.MEMORYRADII.values)) << what;
    // A combination carries meaning only beside a filled slot.
    const int w = ref.MEMORYCOMBINATIONS.width;
    for (std::size_t s = 0; s < ref.MEMORYRADII.values.size(); ++s)
        if (ref.MEMORYRADII.values[s] != 0.0f) {
            for (int c = 0; c < w; ++c)
                ASSERT_EQ(ref.MEMORYCOMBINATIONS.values[s * w + c], fast.MEMORYCOMBINATIONS.values[s * w + c])
                    << what << " slot " << s;
        }
}

void compareEngines(const std::string& name, const structure::AtomTable& atoms) {
    BothRuns refC = bothRuns(curvature::CIRCLES, 3, atoms, "reference", "1");
    BothRuns refS = bothRuns(curvature::SPHERES, 4, atoms, "reference", "1");
    for (const char* threads : {"1", "2", "3", "8"}) {
        BothRuns c = bothRuns(curvature::CIRCLES, 3, atoms, "fast", threads);
        expectSame(refC.first, c.first, name + ", circles, first run, threads " + threads);
        expectSame(refC.statistics, c.statistics, name + ", circles, statistics run, threads " + threads);
        BothRuns s = bothRuns(curvature::SPHERES, 4, atoms, "fast", threads);
        expectSame(refS.first, s.first, name + ", spheres, first run, threads " + threads);
        expectSame(refS.statistics, s.statistics, name + ", spheres, statistics run, threads " + threads);
    }
}

}  // namespace

TEST(EngineDifferential, RealChains) {
    for (const char* file : {"1l2yA.dat", "1lcdA.hlx"}) {
        structure::AtomTable atoms;
        std::string type;
        float res;
        ASSERT_TRUE(structure::IMPORT(testDataPath(file), atoms, type, res));
        compareEngines(file, atoms);
    }
}

TEST(EngineDifferential, AdversarialChains) {
    for (const auto& [name, atoms] : adversarial::chains()) compareEngines(name, atoms);
}

TEST(EngineDifferential, AdversarialChainsReallyAreAdversarial) {
    auto chains = adversarial::chains();
    auto find = [&](const std::string& name) {
        return *std::find_if(chains.begin(), chains.end(), [&](const auto& c) { return c.first == name; });
    };
    BothRuns problems = bothRuns(curvature::CIRCLES, 3, find("problem triples").second, "reference", "1");
    EXPECT_NE(problems.first.console.find("Problem with alpha carbons"), std::string::npos);
    BothRuns huge = bothRuns(curvature::CIRCLES, 3, find("overflowing coordinates").second, "reference", "1");
    EXPECT_TRUE(std::any_of(huge.first.MEMORYRADII.values.begin(), huge.first.MEMORYRADII.values.end(),
                            [](float r) { return std::isnan(r); }));
    BothRuns lattice = bothRuns(curvature::SPHERES, 4, find("lattice walk").second, "reference", "1");
    float thickness = driver::smallestRadius(lattice.first.GLOBALRADIUS);
    float smallest = *std::min_element(lattice.first.MEMORYRADII.values.begin(),
                                       lattice.first.MEMORYRADII.values.end(),
                                       [](float a, float b) { return (a == 0 ? 1e30f : a) < (b == 0 ? 1e30f : b); });
    EXPECT_LT(smallest, thickness);  // radii below the thickness: emptied minima
}
