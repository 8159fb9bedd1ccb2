// The proven lower bounds against the computation they bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "adversarial_chains.hpp"
#include "analysis/sphere_radius.hpp"
#include "varnholt/analysis.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/kernel_set.hpp"

using namespace varnholt::engine;
using varnholt::analysis::SphereRadius;
using varnholt::analysis::sphereRadius;

namespace {

// Unpadded columns: the certificates read no lane past `count`.
struct Columns {
    std::vector<float> x, y, z;
    explicit Columns(const std::vector<varnholt::Atom>& atoms) {
        for (const auto& a : atoms) x.push_back(a.coords[0]), y.push_back(a.coords[1]), z.push_back(a.coords[2]);
    }
    ChainColumns view() const { return {x.data(), y.data(), z.data()}; }
};

// Every skip must be backed: asked for a radius of at least a threshold,
// the proof may only come for a non-degenerate quadruple whose computed
// radius reaches it. Thresholds just above the computed radius must never
// be proven. Returns how many quadruples were proven at a tiny threshold.
long checkAllQuadruples(const varnholt::Chain& chain, Certificate certificate, const KernelSet& kernels) {
    const int lanes = kernels.lanes;
    const std::vector<varnholt::Atom>& atoms = chain.atoms;
    const int n = static_cast<int>(atoms.size());
    Columns cols(atoms);
    long proven = 0;
    float threshold[MAXLANES];
    std::int32_t skip[MAXLANES];
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                for (int l0 = k + 1; l0 <= n; l0 += lanes) {
                    const int count = std::min(lanes, n - l0 + 1);
                    float R[MAXLANES];
                    bool degenerate[MAXLANES];
                    for (int t = 0; t < count; ++t) {
                        SphereRadius s = sphereRadius(atoms[i - 1].coords, atoms[j - 1].coords,
                                                      atoms[k - 1].coords, atoms[l0 + t - 1].coords);
                        R[t] = s.R, degenerate[t] = s.degenerate;
                    }
                    auto ask = [&](auto thresholdOf) {
                        for (int t = 0; t < lanes; ++t) threshold[t] = t < count ? thresholdOf(t) : 1e30f;
                        kernels.sphereSkipMask(atoms[i - 1].coords, atoms[j - 1].coords, atoms[k - 1].coords,
                                               cols.view(), l0, count, threshold, skip, certificate);
                    };
                    ask([](int) { return 1e-6f; });
                    for (int t = 0; t < count; ++t) {
                        if (!skip[t]) continue;
                        ++proven;
                        EXPECT_FALSE(degenerate[t]) << i << " " << j << " " << k << " " << l0 + t;
                    }
                    ask([&](int t) { return std::nextafter(R[t], 1e30f); });
                    for (int t = 0; t < count; ++t) EXPECT_EQ(skip[t], 0) << i << " " << j << " " << k << " " << l0 + t;
                    ask([&](int t) { return R[t] * 0.8f; });
                    for (int t = 0; t < count; ++t)
                        if (skip[t]) {
                            EXPECT_GE(R[t], threshold[t]);
                        }
                }
    return proven;
}

}  // namespace

// Each certificate with each kernel set of the machine.
class SphereBounds : public ::testing::TestWithParam<std::tuple<Certificate, std::string>> {
protected:
    Certificate certificate() const { return std::get<0>(GetParam()); }
    const KernelSet& kernels() const { return kernelSet(std::get<1>(GetParam())); }
    void skipMask(const std::vector<varnholt::Atom>& atoms, const Columns& cols, int firstLast, int count,
                  const float* threshold, std::int32_t* skip) const {
        kernels().sphereSkipMask(atoms[0].coords, atoms[1].coords, atoms[2].coords, cols.view(), firstLast, count,
                                 threshold, skip, certificate());
    }
};

TEST_P(SphereBounds, HoldWhereverTheyClaimAProof) {
    // A compact walk, the same far from the origin, and a flattened one.
    auto pts = adversarial::walk(44, 5);
    EXPECT_GT(checkAllQuadruples(adversarial::fromPoints(pts), certificate(), kernels()), 10000);
    auto far = pts;
    for (auto& p : far) p = {p[0] + 9950.0, p[1] + 9950.0, p[2] + 9950.0};
    checkAllQuadruples(adversarial::fromPoints(far), certificate(), kernels());
    // Flattened by steps, so that many quadruples sit near the edge of what
    // the certificates can prove.
    for (double squeeze : {0.05, 0.005, 0.0005}) {
        auto flat = pts;
        for (auto& p : flat) p[2] *= squeeze;
        checkAllQuadruples(adversarial::fromPoints(flat), certificate(), kernels());
    }
}

TEST_P(SphereBounds, NoProofForFlatOrRepeatedQuadruples) {
    const std::vector<varnholt::Atom> atoms = adversarial::fromPoints(
        {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {30, 30, 0.001}, {0, 0, 0}, {15, 15, 0}, {30, 0, 30}}).atoms;
    Columns cols(atoms);
    float threshold[MAXLANES];
    std::int32_t skip[MAXLANES];
    for (float& t : threshold) t = 1.0f;
    skipMask(atoms, cols, 4, 4, threshold, skip);
    EXPECT_EQ(skip[0], 0);  // 0.001 A off the plane
    EXPECT_EQ(skip[1], 0);  // a repeated atom
    EXPECT_EQ(skip[2], 0);  // in the plane
    EXPECT_NE(skip[3], 0);  // a fat tetrahedron with edges of 30 A
    for (float& t : threshold) t = 30.0f;  // beyond half the longest edge, 21.2 A
    skipMask(atoms, cols, 4, 4, threshold, skip);
    EXPECT_EQ(skip[3], 0);
}

// An infinite threshold (an atom without a ceiling) is never reached, not
// even where a zero volume meets it in the arithmetic (0 times infinity).
TEST_P(SphereBounds, NoProofForAnInfiniteThreshold) {
    const std::vector<varnholt::Atom> atoms =
        adversarial::fromPoints({{0, 0, 0}, {3.8, 0, 0}, {7.6, 0, 0}, {0, 30, 0}, {10, 20, 30}}).atoms;
    Columns cols(atoms);
    float threshold[MAXLANES];
    std::int32_t skip[MAXLANES];
    for (float& t : threshold) t = std::numeric_limits<float>::infinity();
    for (int first : {1, 2}) {
        kernels().sphereSkipMask(atoms[first - 1].coords, atoms[first].coords, atoms[first + 1].coords, cols.view(),
                                 first + 3, 5 - first - 2, threshold, skip, certificate());
        EXPECT_EQ(skip[0], 0) << first;
    }
}

// Beyond the limits that keep the arithmetic finite (a chain over 1e4 A
// across), nothing is proven, however fat the quadruple.
TEST_P(SphereBounds, NoProofBeyondTheChainLimits) {
    const std::vector<varnholt::Atom> atoms =
        adversarial::fromPoints({{0, 0, 0}, {5000, 0, 0}, {0, 5000, 0}, {0, 0, 5000}, {-9000, -9000, -9000}}).atoms;
    Columns cols(atoms);
    float threshold[MAXLANES];
    std::int32_t skip[MAXLANES];
    for (float& t : threshold) t = 1.0f;
    skipMask(atoms, cols, 4, 1, threshold, skip);
    EXPECT_NE(skip[0], 0);  // within the limits
    skipMask(atoms, cols, 5, 1, threshold, skip);
    EXPECT_EQ(skip[0], 0);  // 15600 A from the first atom
    EXPECT_FALSE(chainLimits(cols.view(), 5).certifiable);
    EXPECT_TRUE(chainLimits(cols.view(), 4).certifiable);
}

INSTANTIATE_TEST_SUITE_P(Certificates, SphereBounds,
                         ::testing::Combine(::testing::Values(Certificate::Quick, Certificate::Tight),
                                            ::testing::ValuesIn(varnholt::kernelSets())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Certificate::Quick ? "Quick" : "Tight") +
                                    "_" + std::get<1>(info.param);
                         });

TEST(SpherePruning, SkipsMostOfACompactChainAndChangesNothing) {
    const std::vector<varnholt::Atom> atoms = adversarial::fromPoints(adversarial::walk(60, 9, 3.8)).atoms;
    auto sweep = [&](bool prune, SweepOutcome& out) {
        SphereRecords rec(60);
        ProgressMeter meter({});
        sphereSweepFast(atoms, rec, 0.0f, {3, nullptr, prune}, out, meter);
        return rec;
    };
    SweepOutcome pruned, full;
    SphereRecords a = sweep(true, pruned), b = sweep(false, full);
    ASSERT_FALSE(pruned.prunedSweepFailed);
    EXPECT_GT(pruned.skipped, 0);
    EXPECT_EQ(full.skipped, 0);
    EXPECT_EQ(a.memoryRadii, b.memoryRadii);
    EXPECT_EQ(a.memoryCombinations, b.memoryCombinations);
    EXPECT_EQ(a.nonlocalMin, b.nonlocalMin);
    EXPECT_EQ(a.nonlocalCombination, b.nonlocalCombination);
    EXPECT_EQ(a.localRadius, b.localRadius);
    EXPECT_EQ(pruned.tally.counts, full.tally.counts);
    std::vector<float> keptA = pruned.tally.kept, keptB = full.tally.kept;
    std::sort(keptA.begin(), keptA.end());
    std::sort(keptB.begin(), keptB.end());
    EXPECT_EQ(keptA, keptB);
}
