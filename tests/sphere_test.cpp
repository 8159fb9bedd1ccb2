// The sphere analysis: the radius of a quadruple, the records, the per-atom results, the histogram.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/atom_results.hpp"
#include "analysis/plain_sweeps.hpp"
#include "analysis/sphere_radius.hpp"
#include "analysis/sphere_records.hpp"
#include "chains.hpp"
#include "varnholt/analysis.hpp"

using namespace varnholt::analysis;
using varnholt::Fit;
using varnholt::NORADIUS;
using V = Vector3;

// Each radius is the distance to the circumcentre. The corner tetrahedron is centred at (0.5, 0.5,
// 0.5), so R = sqrt(0.75). The 3-4-12 one is centred at (1.5, 2, 6), so R = sqrt(42.25) = 6.5. The
// alternate cube corners are centred on the origin, so R = sqrt(3).
TEST(SphereRadius, WorkedTetrahedra) {
    EXPECT_EQ(sphereRadius(V{0, 0, 0}, V{1, 0, 0}, V{0, 1, 0}, V{0, 0, 1}).R, std::sqrt(0.75f));
    EXPECT_EQ(sphereRadius(V{0, 0, 0}, V{3, 0, 0}, V{0, 4, 0}, V{0, 0, 12}).R, 6.5f);
    EXPECT_EQ(sphereRadius(V{1, 1, 1}, V{1, -1, -1}, V{-1, 1, -1}, V{-1, -1, 1}).R, std::sqrt(3.0f));
}

// Coplanar or coincident points fix no unique sphere. Each must come back flagged degenerate with
// R = 0, even the square whose corners share a circle.
TEST(SphereRadius, DegenerateQuadruples) {
    const V cases[][4] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},  // square: positive squared radius, coplanar
        {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 5, 0}},  // coplanar, not concyclic
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 1}},  // coincident atoms
    };
    for (const auto& c : cases) {
        SphereRadius s = sphereRadius(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(s.degenerate);
        EXPECT_EQ(s.R, 0.0f);
    }
}

namespace {
// Atoms 1, 2, 4 and 5 lie in the plane z = 0.
varnholt::Chain workedFive() { return chainOf({{0, 0, 0}, {3, 0, 0}, {2, 2, 3}, {3, 4, 0}, {0, 5, 0}}); }
}  // namespace

// Only (1, 2, 4, 5) is degenerate. For (1, 2, 3, 4) the centre is (1.5, 2, 0.5), so R^2 = 2.25 + 4
// + 0.25 = 6.5. In size order: r1234 ≈ 2.5495, r1345 ≈ 2.7052, r1235 ≈ 2.9202, r2345 ≈ 3.0812.
TEST(SphereAnalysis, WorkedFiveAtomChain) {
    const std::vector<varnholt::Atom> atoms = workedFive().atoms;
    const float r1234 = sphereRadius(atoms[0].coords, atoms[1].coords, atoms[2].coords, atoms[3].coords).R;
    const float r1235 = sphereRadius(atoms[0].coords, atoms[1].coords, atoms[2].coords, atoms[4].coords).R;
    const float r1345 = sphereRadius(atoms[0].coords, atoms[2].coords, atoms[3].coords, atoms[4].coords).R;
    const float r2345 = sphereRadius(atoms[1].coords, atoms[2].coords, atoms[3].coords, atoms[4].coords).R;
    EXPECT_NEAR(r1234, std::sqrt(6.5), 1e-6);
    EXPECT_NEAR(r1235, 2.9202, 1e-4);
    EXPECT_NEAR(r1345, 2.7052, 1e-4);
    EXPECT_NEAR(r2345, 3.0812, 1e-4);
    EXPECT_TRUE(sphereRadius(atoms[0].coords, atoms[1].coords, atoms[3].coords, atoms[4].coords).degenerate);

    SphereRecords rec(5);
    const int quads[5][4] = {{1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 4, 5}, {1, 3, 4, 5}, {2, 3, 4, 5}};
    for (const auto& q : quads) {
        SphereRadius s = sphereRadius(atoms[q[0] - 1].coords, atoms[q[1] - 1].coords, atoms[q[2] - 1].coords,
                                      atoms[q[3] - 1].coords);
        rec.offer(q[0], q[1], q[2], q[3], s.R, s.degenerate);
    }
    EXPECT_EQ(rec.nonlocalMin, (std::vector<float>{r1345, 0.0f, r1345, r1345, r1345}));

    varnholt::Result first = varnholt::analyse(workedFive(), Fit::Spheres);
    // Atoms 2 and 3 lie inside the consecutive (1, 2, 3, 4), and atoms 3 and 4 lie inside (2, 3,
    // 4, 5). Atom 3 keeps the smaller radius, r1234, and the end atoms read 0.
    EXPECT_EQ(first.localRadius, (std::vector<float>{0.0f, r1234, r1234, r2345, 0.0f}));
    // Each atom takes the smaller of its local and non-local radii. Atom 3 keeps r1234 (2.5495 <
    // 2.7052), and atom 4 takes r1345 (2.7052 < 3.0812). Atom 1, with no local radius, takes its
    // non-local one.
    EXPECT_EQ(first.globalRadius, (std::vector<float>{r1345, r1234, r1234, r1345, r1345}));
    EXPECT_EQ(first.globalCombination,
              (std::vector<std::int32_t>{1, 3, 4, 5, 1, 2, 3, 4, 2, 3, 4, 5, 1, 3, 4, 5, 1, 3, 4, 5}));
    EXPECT_EQ(first.fRatio, (std::vector<float>{0.0f, 0.0f, r1345 / r1234, 0.0f, 0.0f}));
    EXPECT_EQ(first.globalRatio, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
    // All C(5, 4) = 5 quadruples are counted, with the coplanar one as the single degenerate.
    EXPECT_EQ(first.counts.combinations, 5);
    EXPECT_EQ(first.counts.degenerate, 1);
    const std::vector<std::vector<float>> lists = {{r1234, r1345, r1235, 0, 0},    {r1234, r1235, r2345, 0, 0},
                                                   {r1234, r1345, r1235, r2345, 0}, {r1234, r1345, r2345, 0, 0},
                                                   {r1345, r1235, r2345, 0, 0}};
    // Each atom has five places holding its non-degenerate radii in ascending order, padded with
    // 0. Atom 3 lies in all four usable quadruples.
    for (int a = 1; a <= 5; ++a)
        for (int p = 1; p <= 5; ++p) EXPECT_EQ(first.memoryRadius(a, p), lists[a - 1][p - 1]) << a << "," << p;
    EXPECT_EQ(first.memoryCombination(1, 2)[1], 3);  // (1,3,4,5)

    // The smallest global radius, sqrt(6.5), is held by atoms 2 and 3; atom 2 is reported.
    EXPECT_EQ(first.thickness, 2.5495098f);
    EXPECT_EQ(first.thicknessAtom, 2);
    ASSERT_TRUE(first.histogram.has_value());
    // Four counts in all, one per non-degenerate quadruple.
    for (int b = 1; b <= 200; ++b)
        EXPECT_EQ((*first.histogram)[b - 1], (b == 1 || b == 7 || b == 15 || b == 21) ? 1 : 0) << "bin " << b;
}

// The analysis is offered only from five atoms on; below, as defined, an
// atom can be left without a radius or point past the chain.
TEST(SphereAnalysis, FourAtomsHaveOnlyTheConsecutiveQuadruple) {
    const varnholt::Chain four = chainOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // analyse refuses fewer than five atoms, so the sweep and the results are run directly.
    EXPECT_THROW(varnholt::analyse(four, Fit::Spheres), std::invalid_argument);
    SphereRecords rec(4);
    SweepLog log;
    sphereSweepPlain(four.atoms, rec, nullptr, 0.0f, log, [](std::int64_t) {});
    AtomResults r = sphereResults(rec);
    const float R = std::sqrt(0.75f);
    EXPECT_EQ(rec.localRadius, (std::vector<float>{0, R, R, 0}));
    // Each atom gets four places, and the single radius fills the first place of each.
    EXPECT_EQ(rec.memoryRadii, (std::vector<float>{R, 0, 0, 0, R, 0, 0, 0, R, 0, 0, 0, R, 0, 0, 0}));
    EXPECT_EQ(r.globalRadius, (std::vector<float>{NORADIUS, R, R, NORADIUS}));
    // Four combination entries per atom: atom 2 starts at index 4, atom 3 at index 8.
    EXPECT_EQ(r.globalCombination[4], 1);      // atom 2: (1, 2, 3, 4)
    EXPECT_EQ(r.globalCombination[8 + 3], 5);  // atom 3: (2, 3, 4, 5), one past the chain
}

// Atom 2 ties at 4.0 and keeps the local quadruple. Atoms 1 and 3 have local radius 0 and take
// 5.0. Atom 5 has neither radius, and atom 4 keeps 3.8 under 4.5.
TEST(SphereResults, LocalRadiusWinsTiesAndZeroMeansNone) {
    SphereRecords rec(9);
    rec.localRadius = {0, 4.0f, 0, 3.8f, 0, 0, 0, 0, 0};
    rec.nonlocalMin = {5.0f, 4.0f, 5.0f, 4.5f, 0, 0, 0, 0, 0};
    for (int c = 0; c < 4; ++c) rec.nonlocalCombination[c] = 11 + c, rec.nonlocalCombination[8 + c] = 21 + c;
    AtomResults r = sphereResults(rec);
    EXPECT_EQ(r.globalRadius[1], 4.0f);
    EXPECT_EQ(r.globalCombination[4], 1);   // (1, 2, 3, 4)
    EXPECT_EQ(r.globalRadius[0], 5.0f);
    EXPECT_EQ(r.globalCombination[0], 11);  // the non-local combination
    EXPECT_EQ(r.globalRadius[2], 5.0f);
    EXPECT_TRUE(std::isinf(r.fRatio[2]));   // non-local radius over a missing local radius
    EXPECT_EQ(r.globalRadius[4], NORADIUS);
    EXPECT_EQ(r.fRatio[4], 0.0f);
    EXPECT_EQ(r.globalCombination[3 * 4], 3);  // atom 4: (3, 4, 5, 6)
}
