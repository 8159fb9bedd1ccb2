// The library's promises to its callers: no state shared between calls,
// progress from the calling thread, a stop on request, counts that hold for
// any chain length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

#include "adversarial_chains.hpp"
#include "varnholt/analysis.hpp"

using varnholt::Engine;
using varnholt::Fit;

namespace {

// Float vectors are compared bit for bit with memcmp, so 0 against -0, or NaNs with different
// bits, count as different. localRadius and thickness are left out here, and the frame test
// compares thickness separately.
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

// The expected counts are n choose 3 for circles and n choose 4 for spheres. For example,
// 300·299·298·297/24 = 330791175, and 3 atoms give no sphere. For 100000 spheres the four-factor
// product is near 1e20, beyond int64, although the quotient fits. At 3000000 atoms the count stops
// at INT64_MAX.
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

// In each of three rounds, b runs on a second thread while a runs on this one. Both results must
// equal, bit for bit, the ones computed alone.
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

// Below the sphere limit no determinant overflows, however the atoms spread
// over the cube of coordinates; ten times further out they do, which the
// limit is there to refuse.
TEST(Library, SpheresBelowTheCoordinateLimitStayFinite) {
    // Builds a 14-atom chain: the eight corners at ±c, then points on the axes at distance c.
    auto spread = [](double c) {
        std::vector<std::array<double, 3>> pts;
        for (int k = 0; k < 14; ++k) {
            const double s[3] = {k & 1 ? c : -c, k & 2 ? c : -c, k & 4 ? c : -c};
            pts.push_back(k < 8 ? std::array<double, 3>{s[0], s[1], s[2]}  // the corners, then the faces' centres
                                : std::array<double, 3>{k % 3 == 0 ? s[0] : 0, k % 3 == 1 ? s[1] : 0, k % 3 == 2 ? s[2] : 0});
        }
        return adversarial::fromPoints(pts);
    };
    varnholt::Options plain;
    plain.engine = Engine::Plain;
    // With the check off, the over-limit chain is analysed, showing that its radii or thickness
    // stop being finite.
    plain.checkCoordinates = false;  // to see what the limit keeps out
    auto finite = [](const std::vector<float>& radii) {
        return std::all_of(radii.begin(), radii.end(), [](float r) { return std::isfinite(r); });
    };
    // 9999.999 is just inside the 10000 limit for spheres, and 99999.999 is ten times further out.
    const varnholt::Chain inside = spread(9999.999), outside = spread(99999.999);
    EXPECT_FALSE(varnholt::unusableCoordinate(inside, Fit::Spheres));
    const varnholt::Result r = varnholt::analyse(inside, Fit::Spheres, plain);
    EXPECT_TRUE(finite(r.localRadius) && finite(r.globalRadius) && finite(r.memoryRadii) && r.hasThickness());
    const varnholt::Result over = varnholt::analyse(outside, Fit::Spheres, plain);
    EXPECT_FALSE(finite(over.memoryRadii) && finite(over.localRadius) && over.hasThickness());
    // Unless told otherwise, the analyses refuse it, naming the coordinate.
    try {
        // Default options check coordinates first. The fault names atom 1 for index 0, and the
        // message shows -99999.999 as -100000.
        varnholt::analyse(outside, Fit::Spheres);
        ADD_FAILURE() << "no CoordinateError";
    } catch (const varnholt::CoordinateError& e) {
        EXPECT_EQ(e.fault.atom, 0u);
        EXPECT_EQ(std::string(e.what()).rfind("the x coordinate of atom 1 -100000 is too large for spheres", 0), 0u)
            << e.what();
    }

    // Spheres take magnitudes below 10000. Circles take them below 1e6, and 999999.94 is the float
    // just under 1e6. NaN fails for either fit. rfind(prefix, 0) == 0 tests that why starts with
    // the expected text.
    struct Case {
        float value;
        Fit fit;
        const char* fault;  // "" for none
    } cases[] = {
        {9999.999f, Fit::Spheres, ""},
        {10000.0f, Fit::Spheres, "10000 is too large for spheres"},
        {10000.0f, Fit::Circles, ""},
        {999999.94f, Fit::Circles, ""},
        {1e6f, Fit::Circles, "1e+06 is too large (the analysis takes magnitudes below 1e6 Angstrom)"},
        {-1e6f, Fit::Spheres, "-1e+06 is too large for spheres"},
        {std::nanf(""), Fit::Circles, "is not a finite number"},
    };
    for (const Case& c : cases) {
        varnholt::Chain chain = walk(6, 1);
        // The coordinate is set on atom index 4 and axis 2 (z), which the fault must report as
        // given.
        chain.atoms[4].coords[2] = c.value;
        const std::optional<varnholt::CoordinateFault> fault = varnholt::unusableCoordinate(chain, c.fit);
        ASSERT_EQ(fault.has_value(), *c.fault != '\0') << c.value;
        if (fault) {
            EXPECT_EQ(fault->atom, 4u);
            EXPECT_EQ(fault->axis, 2);
            EXPECT_EQ(fault->why.rfind(c.fault, 0), 0u) << fault->why;
        }
    }
}

class LibraryProgress : public ::testing::TestWithParam<Engine> {};

// The callback records each fraction and notes whether it ever runs off the calling thread, even
// with three worker threads. Fractions must stay in [0, 1], never decrease, and end at exactly
// 1.0.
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

// The callback agrees on its first call and refuses on its second. analyse must then throw
// Cancelled without asking again, so calls stays 2. Pruning is off to keep the work long.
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

// Frames of one chain, a frame per thread or frame after frame on all
// threads: each result is that of analyse() on the frame, bit for bit. The
// frames are one walk shifted by a different small noise each (a circle
// frame of three equal atoms has no thickness and no histogram).
TEST(LibraryFrames, EachFrameIsItsAnalysis) {
    // Seven frames of 24 atoms are stored flat, atom a of frame f at f·n + a. frames[0] is atom 0
    // of frame 0, so frame 6 starts with three identical atoms.
    const varnholt::Chain chain = walk(24, 8);
    const std::size_t n = chain.atoms.size();
    std::vector<std::array<float, 3>> frames;
    for (int f = 0; f < 7; ++f)
        for (std::size_t a = 0; a < n; ++a) {
            std::array<float, 3> xyz = chain.atoms[a].coords;
            for (int m = 0; m < 3; ++m) xyz[m] += adversarial::milli(0.3 * std::sin(1.7 * f + 0.9 * a + m));
            frames.push_back(f == 6 && a < 3 ? frames[0] : xyz);
        }
    for (Fit fit : {Fit::Circles, Fit::Spheres})
        for (int threads : {1, 3}) {
            varnholt::Options options;
            options.threads = threads;
            // Each frame's result must match analyse on a copy of the chain carrying that frame's
            // coordinates, for both fits and for one or three threads. Thickness is compared
            // bitwise apart, and the problem triples by count only.
            const std::vector<varnholt::Result> results = varnholt::analyseFrames(chain, frames, fit, options);
            ASSERT_EQ(results.size(), 7u);
            for (std::size_t f = 0; f < results.size(); ++f) {
                varnholt::Chain one = chain;
                for (std::size_t a = 0; a < n; ++a) one.atoms[a].coords = frames[f * n + a];
                const varnholt::Result alone = varnholt::analyse(one, fit);
                EXPECT_TRUE(sameResult(results[f], alone)) << "frame " << f << ", threads " << threads;
                EXPECT_EQ(std::memcmp(&results[f].thickness, &alone.thickness, sizeof(float)), 0);
                EXPECT_EQ(results[f].problemTriples.size(), alone.problemTriples.size());
            }
        }
}

// (Frames long enough together that the callback is asked before the end.)
TEST(LibraryFrames, ProgressCoversAllFramesAndCanStop) {
    // Forty identical frames of the 60-atom walk.
    const varnholt::Chain chain = walk(60, 9);
    std::vector<std::array<float, 3>> frames;
    for (int f = 0; f < 40; ++f)
        for (const varnholt::Atom& a : chain.atoms) frames.push_back(a.coords);
    for (int threads : {1, 4}) {
        std::vector<double> seen;
        varnholt::Options options;
        options.threads = threads;
        // The comma expression records the share and then returns true.
        options.progress = [&](double share) { return seen.push_back(share), true; };
        varnholt::analyseFrames(chain, frames, Fit::Spheres, options);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << threads;
        // A callback that refuses at once must end the frames with Cancelled.
        options.progress = [](double) { return false; };
        EXPECT_THROW(varnholt::analyseFrames(chain, frames, Fit::Spheres, options), varnholt::Cancelled);
    }
    // Dropping one coordinate leaves a count that is not a multiple of the atom count, which is
    // refused with invalid_argument.
    frames.pop_back();
    EXPECT_THROW(varnholt::analyseFrames(chain, frames, Fit::Spheres), std::invalid_argument);
}
