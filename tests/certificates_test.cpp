// The proven lower bounds against the computation they bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "adversarial_chains.hpp"
#include "analysis/circle_radius.hpp"
#include "analysis/sphere_radius.hpp"
#include "varnholt/analysis.hpp"
#include "engine/fast_sweeps.hpp"
#include "engine/kernel_set.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "analysis/memory_list.hpp"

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
        const int lanes = 5 - first - 2;
        std::fill(skip, skip + MAXLANES, -1);
        kernels().sphereSkipMask(atoms[first - 1].coords, atoms[first].coords, atoms[first + 1].coords, cols.view(),
                                 first + 3, lanes, threshold, skip, certificate());
        for (int t = 0; t < lanes; ++t) EXPECT_EQ(skip[t], 0) << first << ", lane " << t;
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
                         ::testing::Combine(::testing::Values(Certificate::Quick, Certificate::Tight,
                                                              Certificate::ExactZ),
                                            ::testing::ValuesIn(varnholt::kernelSets())),
                         [](const auto& info) {
                             const Certificate c = std::get<0>(info.param);
                             return std::string(c == Certificate::Quick   ? "Quick"
                                                : c == Certificate::Tight ? "Tight"
                                                                          : "ExactZ") +
                                    "_" + std::get<1>(info.param);
                         });

// The bounds of roots and reciprocals that the certificates build on (the
// instruction set's approximations where it has them) hold, from zero and
// subnormal arguments to the largest the certificates pass, and stay tight
// enough to be of use.
class RootBounds : public ::testing::TestWithParam<std::string> {};

TEST_P(RootBounds, HoldAcrossMagnitudes) {
    const KernelSet& kernels = kernelSet(GetParam());
    std::vector<float> args = {0.0f, 1e-45f, 1e-40f, 0x1p-126f, 1.0f, 2.0f, 3.0f, 1e33f,
                               std::numeric_limits<float>::infinity()};
    for (float x = 1e-38f; x < 1e33f; x *= 1.0137f) args.push_back(x);
    for (int k = 1; k < 5000; ++k) args.push_back(float(k) * float(k));  // exact squares
    args.resize((args.size() + MAXLANES - 1) / MAXLANES * MAXLANES, 1.0f);
    for (std::size_t at = 0; at < args.size(); at += kernels.lanes) {
        float rootLow[MAXLANES], rootHigh[MAXLANES], reciprocalLow[MAXLANES], reciprocalHigh[MAXLANES];
        kernels.rootBounds(&args[at], rootLow, rootHigh, reciprocalLow, reciprocalHigh);
        for (int t = 0; t < kernels.lanes; ++t) {
            const double x = args[at + t], root = std::sqrt(x);
            EXPECT_LE(double(rootLow[t]), root) << x;
            EXPECT_GE(double(rootHigh[t]), root) << x;
            if (x >= 1e-24 && !std::isinf(x)) {  // (below, the upper bound's small constant shows)
                EXPECT_LE(double(rootHigh[t]), root * (1 + 0x1p-9)) << x;
            }
            if (x >= 1e-33 && x <= 1e33) {
                EXPECT_LE(double(reciprocalLow[t]), 1 / x) << x;
                EXPECT_GE(double(reciprocalHigh[t]), 1 / x) << x;
                EXPECT_LE(double(reciprocalHigh[t]), (1 / x) * (1 + 0x1p-9)) << x;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Certificates, RootBounds, ::testing::ValuesIn(varnholt::kernelSets()));

// The rows kernel as the sweep calls it, on every run of a pair's rows at
// once: whole balls of last atoms, each lane's volume against what its ball
// needs, then the certificates one by one, their batches filled across the
// rows. Every quadruple it skips must be non-degenerate with a computed radius
// of at least its threshold (the last bin's start and the ceilings of its
// four atoms). Checked against the full computation of every quadruple of small
// chains that are compact, far from the origin, flattened, helical, or hold
// repeated atoms, at thresholds from small (most is proven) to large; and
// for rows of one quadruple each, a last atom fixed and the third varying.
class RowProofs : public ::testing::TestWithParam<std::string> {};

// After a call of the rows kernel over rows firstRow..lastRow with last atoms
// up to `last`: each row's list of what is left is sorted and within its
// row, and check(k, l) runs for every quadruple the call skipped, which
// `counted` counts.
template <class Check>
void checkEverySkipped(const std::vector<std::int32_t>& rest, const std::vector<RowRest>& rows, int firstRow,
                       int lastRow, int last, std::int64_t& counted, Check check) {
    for (int k = firstRow; k <= lastRow; ++k) {
        const RowRest& left = rows[k - firstRow];
        const auto restBegin = rest.begin() + left.from, restEnd = restBegin + left.count;
        ASSERT_TRUE(std::is_sorted(restBegin, restEnd));
        ASSERT_TRUE(left.count == 0 || (*restBegin > k && restEnd[-1] <= last));
        for (int l = k + 1; l <= last; ++l) {
            if (std::binary_search(restBegin, restEnd, l)) continue;
            ++counted;
            ASSERT_NO_FATAL_FAILURE(check(k, l));
        }
    }
}

TEST_P(RowProofs, HoldForEveryQuadrupleTheySkip) {
    const KernelSet& kernels = kernelSet(GetParam());
    const int n = 48;
    const auto compact = adversarial::walk(n, 5);
    std::vector<std::pair<std::string, std::vector<std::array<double, 3>>>> shapes{{"compact", compact}};
    auto far = compact;
    for (auto& p : far) p = {p[0] + 9950.0, p[1] + 9950.0, p[2] + 9950.0};
    shapes.emplace_back("far out", far);
    for (double squeeze : {0.05, 0.005}) {
        auto flat = compact;
        for (auto& p : flat) p[2] *= squeeze;
        shapes.emplace_back("flattened " + std::to_string(squeeze), flat);
    }
    std::vector<std::array<double, 3>> helix;
    for (int t = 0; t < n; ++t)
        helix.push_back({2.3 * std::cos(t * 1.745), 2.3 * std::sin(t * 1.745), 1.5 * t});
    shapes.emplace_back("helix", helix);
    auto repeated = compact;
    repeated[20] = repeated[19], repeated[33] = repeated[10], repeated[34] = repeated[10];
    shapes.emplace_back("repeated atoms", repeated);
    auto plane = compact;  // every atom in a plane or 0.001 A off it
    for (int t = 0; t < n; ++t) plane[t][2] = 0.001 * (t % 2);
    shapes.emplace_back("plane", plane);
    auto tilted = compact;  // a tilted plane far out: only the rounding of the coordinates leaves a volume
    for (auto& p : tilted) p = {p[0] + 9000.0, p[1] + 9000.0, 9000.0 + 0.3 * p[0] + 0.5 * p[1]};
    shapes.emplace_back("tilted plane far out", tilted);

    const float inf = std::numeric_limits<float>::infinity();
    std::int64_t skippedAll = 0, byBalls = 0, skippedOneEach = 0;
    for (const auto& [name, pts] : shapes) {
        const std::vector<varnholt::Atom> atoms = adversarial::fromPoints(pts).atoms;
        const PaddedColumns columns(atoms);
        std::vector<SphereRadius> full;  // every quadruple, in sweep order
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                for (int k = j + 1; k <= n; ++k)
                    for (int l = k + 1; l <= n; ++l)
                        full.push_back(sphereRadius(atoms[i - 1].coords, atoms[j - 1].coords, atoms[k - 1].coords,
                                                    atoms[l - 1].coords));
        // Thresholds from small (most is proven) to large, and just above
        // computed radii, where a proof must stop exactly.
        std::vector<float> radii;
        for (const SphereRadius& r : full)
            if (!r.degenerate) radii.push_back(r.R);
        std::sort(radii.begin(), radii.end());
        std::vector<float> thresholds{0.5f};
        for (double at : {0.2, 0.5, 0.8})
            if (!radii.empty()) thresholds.push_back(std::nextafter(radii[std::size_t(at * (radii.size() - 1))], inf));
        for (float lastBinFrom : thresholds) {
            HistogramPlan plan(HistogramPlan::Exact, 1.0f);
            plan.lastBinFrom = lastBinFrom;
            const SpherePruning p =
                planSpherePruning(atoms, columns.view(), plan, varnholt::analysis::MAXMEMORY, kernels.lanes);
            ASSERT_TRUE(p.enabled) << name;
            std::vector<std::int32_t> rest(n * n);
            std::vector<RowRest> rows(n);
            BallsOfPair ofPair;
            const SkipRules rules{p.lastBinFrom, p.ceilingAbove.data(), p.chain, p.blocks(), &ofPair};
            // The same plan with the atoms' table of block bounds formed
            // once: every call must decide exactly as with the bounds
            // formed per pair.
            const SpherePruning kept = planSpherePruning(atoms, columns.view(), plan, varnholt::analysis::MAXMEMORY,
                                                         kernels.lanes, &kernels);
            ASSERT_NE(kept.blocks().atomLow, nullptr);
            std::vector<std::int32_t> restKept(n * n);
            std::vector<RowRest> rowsKept(n);
            BallsOfPair ofPairKept;
            const SkipRules rulesKept{kept.lastBinFrom, kept.ceilingAbove.data(), kept.chain, kept.blocks(),
                                      &ofPairKept};
            std::vector<std::size_t> rowStart;  // of row (i, j, k) in `full`, k = j + 1 .. n
            std::size_t q = 0;
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j) {
                    rowStart.clear();
                    for (int k = j + 1; k <= n; ++k) rowStart.push_back(q), q += n - k;
                    auto rowCeiling = [&](int k) {
                        return std::max({p.ceilingAbove[i - 1], p.ceilingAbove[j - 1], p.ceilingAbove[k - 1]});
                    };
                    auto checkSkipped = [&](int k, int l) {
                        const SphereRadius& s = full[rowStart[k - j - 1] + (l - k - 1)];
                        const auto where = [&] {
                            return name + " " + std::to_string(lastBinFrom) + ": " + std::to_string(i) + " " +
                                   std::to_string(j) + " " + std::to_string(k) + " " + std::to_string(l);
                        };
                        ASSERT_FALSE(s.degenerate) << where();
                        ASSERT_GE(s.R, std::max({p.lastBinFrom, rowCeiling(k), p.ceilingAbove[l - 1]})) << where();
                    };
                    // Every run of rows k < stop with finite ceilings in one
                    // call, as the sweep has them: check(k, end).
                    auto eachRun = [&](int stop, auto check) {
                        for (int k = j + 1; k < stop;) {
                            if (std::isinf(rowCeiling(k))) {
                                ++k;
                                continue;
                            }
                            int end = k;
                            while (end < stop && !std::isinf(rowCeiling(end))) ++end;
                            check(k, end);
                            k = end;
                        }
                    };
                    eachRun(n, [&](int k, int end) {
                        const std::int64_t byBallsBefore = byBalls;
                        const std::int64_t skipped = kernels.sphereSkipRows(columns.view(), i, j, k, end - 1, n, false,
                                                                             rules, rest.data(), rows.data(), byBalls);
                        std::int64_t counted = 0;
                        ASSERT_NO_FATAL_FAILURE(checkEverySkipped(rest, rows, k, end - 1, n, counted, checkSkipped));
                        ASSERT_EQ(skipped, counted);
                        ASSERT_LE(byBalls - byBallsBefore, skipped);  // whole balls count no lane twice, none before a row
                        skippedAll += skipped;
                        std::int64_t byBallsKept = 0;
                        ASSERT_EQ(kernels.sphereSkipRows(columns.view(), i, j, k, end - 1, n, false, rulesKept,
                                                         restKept.data(), rowsKept.data(), byBallsKept),
                                  skipped);
                        ASSERT_EQ(byBallsKept, byBalls - byBallsBefore);
                        for (int row = k; row < end; ++row) {
                            const RowRest a = rows[row - k], b = rowsKept[row - k];
                            ASSERT_EQ(a.count, b.count);
                            ASSERT_TRUE(std::equal(&rest[a.from], &rest[a.from] + a.count, &restKept[b.from]));
                        }
                    });
                    // Rows of one quadruple each, (i, j, k, x), over k.
                    for (int x = j + 2; x <= n; ++x)
                        eachRun(x, [&](int k, int end) {
                            std::int64_t unused = 0, counted = 0;
                            const std::int64_t skipped = kernels.sphereSkipRows(
                                columns.view(), i, j, k, end - 1, x, true, rules, rest.data(), rows.data(), unused);
                            for (int row = k; row < end; ++row) {
                                const RowRest& left = rows[row - k];
                                ASSERT_TRUE(left.count == 0 || (left.count == 1 && rest[left.from] == x));
                                if (left.count == 1) continue;
                                ++counted;
                                ASSERT_NO_FATAL_FAILURE(checkSkipped(row, x));
                            }
                            ASSERT_EQ(skipped, counted);
                            skippedOneEach += skipped;
                        });
                }
        }
    }
    // Both routes must have been taken: whole balls and single lanes.
    EXPECT_GT(byBalls, 0);
    EXPECT_GT(skippedAll, 4 * byBalls / 3);
    EXPECT_GT(skippedOneEach, 0);
}

// The rows of a run hand their lanes on group of balls by group, so a lane
// of an earlier row can wait behind one of a later row; a row's slot must not
// go to a new row while such a lane waits. Rows 8 to 42 of the pair (1, 2)
// in one call: every quadruple is far from flat (each row's plane through
// the x axis 4 degrees from the next, the other atoms well away from them)
// except two exactly flat ones, (1, 2, 13, 50) in a group of balls of the
// run of rows 8 to 15 and (1, 2, 10, n) in the next (a group is L balls of L
// atoms: the chain ends a batch and four atoms into the group after the one
// that holds atom 50, for any lane count). With 8 lanes both
// wait to the end, and the call's last run, cut short at row 42, takes row
// 10's slot (with 16 the coarser balls hand on more lanes, and the queue
// moves on before).
TEST_P(RowProofs, HoldWhileAnEarlierRowsLaneWaitsBehindALaterOnes) {
    const KernelSet& kernels = kernelSet(GetParam());
    const int L = kernels.lanes, group = L * L, n = (50 + group - 1) / group * group + L + 4, firstRow = 8,
              lastRow = 42;
    const double degree = std::acos(-1.0) / 180;
    std::vector<std::array<double, 3>> pts(n);
    pts[0] = {0, 0, 0}, pts[1] = {4, 0, 0};
    for (int k = 3; k <= lastRow; ++k) {
        const double phi = (4 * (k - 3) + 2) * degree, rho = 10 + k % 5;
        pts[k - 1] = {0.7 * k - 10, rho * std::cos(phi), rho * std::sin(phi)};
    }
    for (int l = lastRow + 1; l <= n; ++l) {
        const double phi = (164 + 2 * (l % 6)) * degree, rho = 30 + l % 7;
        pts[l - 1] = {0.3 * l - 20, rho * std::cos(phi), rho * std::sin(phi)};
    }
    // Exactly in their rows' planes (z / y of 5/8 and 7/8: the eliminations are exact).
    pts[10 - 1] = {-3, 16, 10}, pts[n - 1] = {7, 32, 20};
    pts[13 - 1] = {-1, 16, 14}, pts[50 - 1] = {6, 32, 28};
    const std::vector<varnholt::Atom> atoms = adversarial::fromPoints(pts).atoms;
    const auto quadruple = [&](int k, int l) {
        return sphereRadius(atoms[0].coords, atoms[1].coords, atoms[k - 1].coords, atoms[l - 1].coords);
    };
    ASSERT_TRUE(quadruple(10, n).degenerate);
    ASSERT_TRUE(quadruple(13, 50).degenerate);

    const PaddedColumns columns(atoms);
    const SpherePruning p = planOneThreshold(columns.view(), n, L);
    ASSERT_TRUE(p.enabled);
    BallsOfPair ofPair;
    const SkipRules rules{0.5f, p.ceilingAbove.data(), p.chain, p.blocks(), &ofPair};
    std::vector<std::int32_t> rest(n * n);
    std::vector<RowRest> rows(n);
    std::int64_t byBalls = 0, counted = 0;
    const std::int64_t skipped = kernels.sphereSkipRows(columns.view(), 1, 2, firstRow, lastRow, n, false, rules,
                                                         rest.data(), rows.data(), byBalls);
    ASSERT_NO_FATAL_FAILURE(checkEverySkipped(rest, rows, firstRow, lastRow, n, counted, [&](int k, int l) {
        const SphereRadius s = quadruple(k, l);
        ASSERT_FALSE(s.degenerate) << k << " " << l;
        ASSERT_GE(s.R, 0.5f) << k << " " << l;
    }));
    EXPECT_EQ(skipped, counted);
}

INSTANTIATE_TEST_SUITE_P(Certificates, RowProofs, ::testing::ValuesIn(varnholt::kernelSets()));

// The circle certificate, asked for each triple's own computed radius and
// for the next float above it: the first may be proven (then the triple must
// be regular), the second never. A tiny threshold shows it proves most
// triples of a walk, so the checks are not empty.
class CircleBounds : public ::testing::TestWithParam<std::string> {};

TEST_P(CircleBounds, HoldWhereverTheyClaimAProof) {
    using varnholt::analysis::circleRadius;
    const KernelSet& kernels = kernelSet(GetParam());
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& [name, chain] : adversarial::chains()) {
        const std::vector<varnholt::Atom>& atoms = chain.atoms;
        const int n = static_cast<int>(atoms.size());
        const Columns cols(atoms);
        long triples = 0, provenTiny = 0;
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                for (int k0 = j + 1; k0 <= n; k0 += kernels.lanes) {
                    const int count = std::min(kernels.lanes, n - k0 + 1);
                    float atR[MAXLANES], above[MAXLANES], tiny[MAXLANES];
                    bool regular[MAXLANES];
                    for (int t = 0; t < kernels.lanes; ++t) {
                        const auto c = circleRadius(atoms[i - 1].coords, atoms[j - 1].coords,
                                                    atoms[std::min(k0 + t, n) - 1].coords);
                        regular[t] = !c.degenerate();
                        atR[t] = regular[t] ? c.R : 1e-3f;
                        above[t] = std::nextafter(c.R, inf);
                        tiny[t] = 1e-3f;
                    }
                    const auto ask = [&](const float* threshold, float row) {
                        return kernels.circlesAtLeast(atoms[i - 1].coords, atoms[j - 1].coords, cols.view(), k0,
                                                      count, row, threshold);
                    };
                    const std::uint32_t atOwn = ask(atR, 0.0f), atTiny = ask(tiny, 0.0f);
                    for (int t = 0; t < count; ++t) {
                        const std::string what = name + " (" + std::to_string(i) + ", " + std::to_string(j) + ", " +
                                                 std::to_string(k0 + t) + ")";
                        if (((atOwn | atTiny) >> t) & 1u) {
                            EXPECT_TRUE(regular[t]) << what;
                        }
                    }
                    EXPECT_EQ(ask(above, 0.0f), 0u) << name;
                    EXPECT_EQ(ask(tiny, inf), 0u) << name;  // the row's threshold counts too
                    triples += count, provenTiny += std::popcount(atTiny);
                }
        if (name == "random walk") {
            EXPECT_GT(provenTiny, triples * 9 / 10) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Certificates, CircleBounds, ::testing::ValuesIn(varnholt::kernelSets()));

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
    ASSERT_FALSE(pruned.prunedSweepRepeated);
    EXPECT_GT(pruned.skipped, 0);
    EXPECT_EQ(full.skipped, 0);
    EXPECT_EQ(a.memoryRadii, b.memoryRadii);
    EXPECT_EQ(a.memoryCombinations, b.memoryCombinations);
    EXPECT_EQ(a.nonlocalMin, b.nonlocalMin);
    EXPECT_EQ(a.nonlocalCombination, b.nonlocalCombination);
    EXPECT_EQ(a.localRadius, b.localRadius);
    EXPECT_EQ(pruned.tally.counts, full.tally.counts);
    std::vector<float> keptA = pruned.tally.kept.all(), keptB = full.tally.kept.all();
    std::sort(keptA.begin(), keptA.end());
    std::sort(keptB.begin(), keptB.end());
    EXPECT_EQ(keptA, keptB);
}

// Each atom's ceiling, from the combinations of it with its nearest atoms in
// space, must stay above every radius of its final memory list, or the
// skipping would drop radii the list keeps. A hairpin puts each atom's
// nearest atoms on the other strand, far along the chain; the adversarial
// chains add degenerate and repeated atoms. Atoms with a radius of exactly 0
// or not a number through them are left out: their lists follow other rules
// (a zero is an empty slot), and the engine computes those again in full.
TEST(SpherePruning, CeilingsStayAboveTheFinalMemoryLists) {
    std::vector<std::pair<std::string, varnholt::Chain>> chains = adversarial::chains();
    std::vector<std::array<double, 3>> hairpin;
    for (int k = 0; k < 22; ++k) hairpin.push_back({3.3 * k, 0.9 * (k % 2), 0.0});
    for (int k = 21; k >= 0; --k) hairpin.push_back({3.3 * k + 0.4, 4.8 - 0.9 * (k % 2), 0.7 * (k % 3)});
    chains.emplace_back("hairpin", adversarial::fromPoints(hairpin));
    const int memory = varnholt::analysis::MAXMEMORY;
    int checked = 0;
    // Whether each atom's list is of the plain kind, from every combination
    // through it; the radius of a combination by its positions (0: none).
    auto plainLists = [](int n, int width, auto radiusOf) {
        std::vector<bool> plain(n, true);
        std::vector<int> c(width);
        for (int m = 0; m < width; ++m) c[m] = m + 1;
        for (;;) {
            if (const float R = radiusOf(c); !(R > 0.0f) && R != -1.0f)
                for (int a : c) plain[a - 1] = false;
            int m = width - 1;
            while (m >= 0 && c[m] == n - (width - 1) + m) --m;
            if (m < 0) break;
            ++c[m];
            for (int r = m + 1; r < width; ++r) c[r] = c[r - 1] + 1;
        }
        return plain;
    };
    auto checkBelow = [&](const std::string& name, const std::vector<float>& radii, const float* ceilings,
                          const std::vector<bool>& plain) {
        for (std::size_t a = 1; a <= plain.size(); ++a) {
            if (!plain[a - 1]) continue;
            ++checked;
            for (int m = 0; m < memory; ++m) {
                const float R = radii[(a - 1) * memory + m];
                if (R != 0.0f) {
                    EXPECT_LT(R, ceilings[a - 1]) << name << ": atom " << a;
                }
            }
        }
    };
    for (const auto& [name, chain] : chains) {
        const std::vector<varnholt::Atom>& atoms = chain.atoms;
        const int n = static_cast<int>(atoms.size());
        auto at = [&](int p) { return atoms[p - 1].coords; };
        ProgressMeter meter({});
        SweepOutcome out;
        CircleRecords circles(n);
        circleSweepFast(atoms, circles, 0.0f, {2, nullptr, false}, out, meter);
        const std::vector<bool> plainCircles = plainLists(n, 3, [&](const std::vector<int>& c) {
            const auto r = varnholt::analysis::circleRadius(at(c[0]), at(c[1]), at(c[2]));
            return r.degenerate() ? -1.0f : r.R;
        });
        checkBelow(name + " (circles)", circles.memoryRadii, circleCeilings(atoms, memory, 2).data(), plainCircles);
        const PaddedColumns columns(atoms);
        const SpherePruning p = planSpherePruning(atoms, columns.view(), HistogramPlan(HistogramPlan::Exact, 1.0f),
                                                  memory, 8, nullptr, 2);
        if (!p.enabled) continue;  // too short, or beyond the certificates' limits
        SphereRecords spheres(n);
        sphereSweepFast(atoms, spheres, 0.0f, {2, nullptr, false}, out, meter);
        const std::vector<bool> plainSpheres = plainLists(n, 4, [&](const std::vector<int>& c) {
            const SphereRadius s = sphereRadius(at(c[0]), at(c[1]), at(c[2]), at(c[3]));
            return s.degenerate ? -1.0f : s.R;
        });
        checkBelow(name + " (spheres)", spheres.memoryRadii, p.ceilingAbove.data(), plainSpheres);
    }
    EXPECT_GT(checked, 500);
}

// The balls, the table of runs and blocks and the atoms' table of blocks
// must hold every atom they claim, the partial last block and run included,
// far from the origin too (where the float distances round the most).
TEST(SpherePruning, BlockBoundsHoldEveryAtom) {
    const int n = 45, size = 16;
    for (double offset : {0.0, 5000.0}) {
        auto points = adversarial::walk(n, 4, 3.8);
        for (auto& p : points) p = {p[0] + offset, p[1] - offset, p[2] + offset};
        const std::vector<varnholt::Atom> atoms = adversarial::fromPoints(points).atoms;
        const PaddedColumns columns(atoms);
        const SpherePruning p = planSpherePruning(atoms, columns.view(), HistogramPlan(HistogramPlan::Exact, 1.0f),
                                                  varnholt::analysis::MAXMEMORY, size);
        ASSERT_TRUE(p.enabled);
        const BlockBalls balls = p.blocks();
        ASSERT_EQ(balls.count, 3);
        ASSERT_NE(balls.runLow, nullptr);
        auto squared = [&](int a, int b) {  // exact for float coordinates
            double d2 = 0;
            for (int m = 0; m < 3; ++m) {
                const double d = double(atoms[a - 1].coords[m]) - double(atoms[b - 1].coords[m]);
                d2 += d * d;
            }
            return d2;
        };
        for (int b = 0; b < balls.count; ++b) {
            const int first = b * size + 1, last = std::min(n, first + size - 1);
            for (int q = first; q <= last; ++q) {
                const double dx = atoms[q - 1].coords[0] - double(balls.x[b]),
                             dy = atoms[q - 1].coords[1] - double(balls.y[b]),
                             dz = atoms[q - 1].coords[2] - double(balls.z[b]);
                EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), double(balls.radius[b])) << b << " " << q;
            }
            for (int r = 0; r * THIRDRUN <= n; ++r) {
                const float low = balls.runLow[r * balls.runStride + b], high = balls.runHigh[r * balls.runStride + b];
                for (int c = std::max(1, r * THIRDRUN); c <= std::min(n, (r + 1) * THIRDRUN - 1); ++c)
                    for (int q = first; q <= last; ++q) {
                        EXPECT_LE(double(low), squared(c, q)) << r << " " << b;
                        EXPECT_GE(double(high), squared(c, q)) << r << " " << b;
                    }
            }
        }
        for (const KernelSet* kernels : kernelSetsOfThisMachine()) {
            const int L = kernels->lanes;
            const SpherePruning k = planSpherePruning(atoms, columns.view(), HistogramPlan(HistogramPlan::Exact, 1.0f),
                                                      varnholt::analysis::MAXMEMORY, L, kernels, 3);
            const BlockBalls kb = k.blocks();
            ASSERT_NE(kb.atomLow, nullptr) << kernels->name;
            ASSERT_EQ(kb.atomStride, (kb.count + L - 1) / L * L);
            for (int a = 1; a <= n; ++a)
                for (int b = 0; b < kb.count; ++b)
                    for (int q = b * L + 1; q <= std::min(n, (b + 1) * L); ++q) {
                        const std::size_t at = std::size_t(a - 1) * kb.atomStride + b;
                        EXPECT_LE(double(kb.atomLow[at]), squared(a, q)) << kernels->name << " " << a << " " << b;
                        EXPECT_GE(double(kb.atomHigh[at]), squared(a, q)) << kernels->name << " " << a << " " << b;
                    }
        }
    }
}
