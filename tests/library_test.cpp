// The library's promises to its callers: no state shared between calls,
// progress from the calling thread, a stop on request, counts that hold for
// any chain length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "adversarial_chains.hpp"
#include "varnholt/analysis.hpp"

using varnholt::Engine;
using varnholt::Fit;

namespace {

bool sameResult(const varnholt::Result& a, const varnholt::Result& b) {
    auto bits = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
    };
    return bits(a.memoryRadii, b.memoryRadii) && bits(a.globalRadius, b.globalRadius) &&
           a.memoryCombinations == b.memoryCombinations && a.histogram == b.histogram &&
           a.counts.skipped == b.counts.skipped;
}

varnholt::Chain walk(int n, std::uint32_t seed) { return adversarial::fromPoints(adversarial::walk(n, seed)); }

}  // namespace

TEST(Library, CombinationCountsAreExactUpToTheLargestInteger) {
    struct Case {
        int atoms;
        Fit fit;
        std::int64_t expected;
    } cases[] = {
        {3, Fit::Spheres, 0},
        {4, Fit::Circles, 4},
        {300, Fit::Spheres, 330791175},
        {100000, Fit::Circles, 166661666700000},
        {100000, Fit::Spheres, 4166416671249975000},  // its partial products exceed 64 bits
        {3000000, Fit::Spheres, INT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(varnholt::combinationsOf(c.atoms, c.fit), c.expected) << c.atoms;
}

TEST(Library, ChainsAnalysedAtOnceFromTwoThreadsShareNothing) {
    const varnholt::Chain a = walk(70, 3), b = walk(64, 4);
    const varnholt::Result aAlone = varnholt::analyse(a, Fit::Spheres), bAlone = varnholt::analyse(b, Fit::Spheres);
    for (int round = 0; round < 3; ++round) {
        varnholt::Result aTogether, bTogether;
        std::thread other([&] { bTogether = varnholt::analyse(b, Fit::Spheres); });
        aTogether = varnholt::analyse(a, Fit::Spheres);
        other.join();
        EXPECT_TRUE(sameResult(aAlone, aTogether));
        EXPECT_TRUE(sameResult(bAlone, bTogether));
    }
}

class LibraryProgress : public ::testing::TestWithParam<Engine> {};

TEST_P(LibraryProgress, ReportedFromTheCallingThreadUpToTheEnd) {
    std::vector<double> seen;
    const std::thread::id caller = std::this_thread::get_id();
    bool otherThread = false;
    varnholt::Options options;
    options.engine = GetParam();
    options.threads = 3;
    options.progress = [&](double fraction) {
        seen.push_back(fraction);
        otherThread = otherThread || std::this_thread::get_id() != caller;
        return true;
    };
    varnholt::analyse(walk(40, 5), Fit::Spheres, options);
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(seen.back(), 1.0);
    for (std::size_t s = 0; s < seen.size(); ++s) {
        EXPECT_GE(seen[s], 0.0);
        EXPECT_LE(seen[s], 1.0);
        if (s > 0) {
            EXPECT_GE(seen[s], seen[s - 1]);
        }
    }
}

TEST_P(LibraryProgress, StopsWhenTheCallbackSaysSo) {
    int calls = 0;
    varnholt::Options options;
    options.engine = GetParam();
    options.pruning = false;
    options.threads = 2;
    options.progress = [&](double) { return ++calls < 2; };
    // Far too long to finish before the second call (the plain sweeps alone
    // would take minutes).
    EXPECT_THROW(varnholt::analyse(walk(260, 6), Fit::Spheres, options), varnholt::Cancelled);
    EXPECT_EQ(calls, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, LibraryProgress, ::testing::Values(Engine::Plain, Engine::Fast),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::Plain ? "Plain" : "Fast");
                         });
