#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "chains.hpp"
#include "curvature/circle_radius.hpp"
#include "curvature/circle_records.hpp"
#include "curvature/distance.hpp"
#include "curvature/histogram_bin.hpp"
#include "curvature/results.hpp"

using namespace curvature;
using V = geometry::Vector3;

TEST(CircleRadius, WorkedTriangles) {
    EXPECT_EQ(circleRadius(V{0, 0, 0}, V{3, 0, 0}, V{0, 4, 0}).R, 2.5f);
    const float h = static_cast<float>(3.8 * std::sqrt(3.0) / 2.0);
    CircleRadius eq = circleRadius(V{0, 0, 0}, V{3.8f, 0, 0}, V{1.9f, h, 0});
    EXPECT_EQ(eq.kind, TripleKind::Regular);
    EXPECT_NEAR(eq.R, 3.8 / std::sqrt(3.0), 2e-6);
}

TEST(CircleRadius, DegenerateTriples) {
    struct Case {
        V a, b, c;
        TripleKind kind;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, TripleKind::Collinear},
        {{0, 0, 0}, {0, 0, 0}, {2, 1, 0}, TripleKind::Collinear},
        {{0, 0, 0}, {1, 0, 0}, {2, 0.0001f, 0}, TripleKind::Problem},
        {{0, 0, 0}, {100, 0, 0}, {200, 0.001f, 0}, TripleKind::Problem},  // survives 3-decimal input
    };
    for (const Case& c : cases) {
        CircleRadius r = circleRadius(c.a, c.b, c.c);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.R, 0.0f);
        if (c.kind == TripleKind::Problem) {
            EXPECT_GT(r.CROSSSQ, 0.0f);
        }
    }
}

TEST(CircleAnalysis, ProblemTriplePrintsItsLinesInEachRun) {
    structure::AtomTable atoms = chainOf({{0, 0, 0}, {100, 0, 0}, {200, 0.001f, 0}});
    const std::string lines =
        "   Problem with alpha carbons :          1,          2,          3\r\n"
        "   Colinearity check dot product equals:      0.010\r\n \r\n";
    EXPECT_EQ(runAnalysis(CIRCLES, 3, atoms, 0.0f).console, lines);
    EXPECT_EQ(runAnalysis(CIRCLES, 3, atoms, 4.0f).console,
              " Second run. Statistics running...\r\n \r\n \r\n" + lines);
}

TEST(MemoryList, InsertionKeepsOrderAndDropsTheLargest) {
    float radii[3] = {3.9f, 4.2f, 0.0f};
    std::int32_t combos[9] = {1, 2, 3, 1, 2, 4, 0, 0, 0};
    const std::int32_t a[3] = {1, 3, 4}, b[3] = {1, 3, 5}, c[3] = {1, 4, 5};
    memoryInsert<3>(radii, combos, 3, 4.0f, a);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 4.0f, 4.2f}));
    memoryInsert<3>(radii, combos, 3, 3.9f, b);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 3.9f, 4.0f}));
    EXPECT_EQ((std::vector<std::int32_t>(combos, combos + 9)), (std::vector<std::int32_t>{1, 2, 3, 1, 3, 5, 1, 3, 4}));
    memoryInsert<3>(radii, combos, 3, 5.0f, c);
    EXPECT_EQ((std::vector<float>(radii, radii + 3)), (std::vector<float>{3.9f, 3.9f, 4.0f}));
}

TEST(CircleRecords, DegenerateTripleEmptiesTheClassMinimumOnly) {
    CircleRecords rec(10, {});
    rec.offer(1, 3, 5, 4.2f, false);
    rec.offer(5, 7, 9, 0.0f, true);
    EXPECT_EQ(rec.sepMin[4], 0.0f);
    rec.offer(5, 7, 10, 6.0f, false);
    EXPECT_EQ(rec.sepMin[4], 6.0f);
    EXPECT_EQ(rec.memR[4 * rec.memory], 4.2f);  // the memory list keeps the earlier radius
    EXPECT_EQ(rec.memR[4 * rec.memory + 1], 6.0f);

    rec.offer(4, 5, 6, 3.0f, false);
    rec.offer(4, 5, 6, 0.0f, true);  // a degenerate consecutive triple empties local radius and minima
    EXPECT_EQ(rec.local[4], 0.0f);
    EXPECT_EQ(rec.consMin[3], 0.0f);
}

TEST(CircleRecords, TiesKeepTheEarlierTriple) {
    CircleRecords rec(8, {});
    rec.offer(1, 3, 5, 4.0f, false);
    rec.offer(1, 3, 7, 4.0f, false);
    EXPECT_EQ(rec.sepComb[0 * 3 + 2], 5);
    EXPECT_EQ(rec.memC[(0 * rec.memory + 0) * 3 + 2], 5);
    EXPECT_EQ(rec.memC[(0 * rec.memory + 1) * 3 + 2], 7);
}

TEST(CircleResults, SelectionAmongTheClasses) {
    CircleRecords rec(12, {});
    auto set = [&](int a, float cons, float sep, float mix) {
        rec.consMin[a - 1] = cons, rec.sepMin[a - 1] = sep, rec.mixMin[a - 1] = mix;
        rec.consStart[a - 1] = 7;
        for (int c = 0; c < 3; ++c) rec.sepComb[(a - 1) * 3 + c] = 20 + c, rec.mixComb[(a - 1) * 3 + c] = 30 + c;
        rec.local[a - 1] = 2.0f;
    };
    set(2, 4.1f, 3.9f, 3.9f);
    set(3, 0.0f, 5.0f, 4.0f);
    set(4, 3.0f, 5.0f, 4.0f);
    set(5, 0.0f, 0.0f, 0.0f);
    AtomResults r = circleResults(rec);
    EXPECT_EQ(r.GLOBALRADIUS[1], 3.9f);
    EXPECT_EQ(r.GLOBALCOMBINATION[1 * 3], 20);  // separated wins the tie with mixed
    EXPECT_EQ(r.GLOBALRADIUS[2], 4.0f);
    EXPECT_EQ(r.GLOBALCOMBINATION[2 * 3], 30);
    EXPECT_EQ(r.FRATIO[2], 2.0f);               // NONLOCALMIN 4.0 over local 2.0
    EXPECT_EQ(r.GLOBALCOMBINATION[3 * 3], 7);   // consecutive (7, 8, 9)
    EXPECT_EQ(r.GLOBALCOMBINATION[3 * 3 + 2], 9);
    EXPECT_EQ(r.GLOBALRADIUS[4], NORADIUS);     // all minima emptied: no radius
    EXPECT_EQ(r.GLOBALCOMBINATION[4 * 3], 0);
    EXPECT_EQ(r.FRATIO[4], 0.0f);
}

TEST(Histogram, BinsRelativeToTheThickness) {
    struct Case {
        float R;
        int bin;
    } cases[] = {{4.0f, 1}, {4.04f, 1}, {4.0401f, 2}, {6.0f, 51}, {8.0f, 101}, {11.96f, 200},
                 {12.0f, 200}, {40.0f, 200}, {3.99f, 1}, {0.5f, 1}, {std::nanf(""), 200}};
    for (const Case& c : cases) EXPECT_EQ(histogramBin(c.R, 4.0f), c.bin) << c.R;
}

TEST(CircleAnalysis, SmallChains) {
    // A zig-zag without degenerate triples.
    structure::AtomTable five = chainOf({{0, 0, 0}, {3.8f, 0, 0}, {5, 3.6f, 0.3f}, {8.7f, 4.1f, 1}, {9.5f, 7.9f, -1}});
    structure::AtomTable three(five.begin(), five.begin() + 3), four(five.begin(), five.begin() + 4);

    RunResult r3 = runAnalysis(CIRCLES, 3, three, 0.0f);
    EXPECT_EQ(r3.LOCALRADIUS[0], 0.0f);
    EXPECT_GT(r3.LOCALRADIUS[1], 0.0f);
    EXPECT_EQ(r3.LOCALRADIUS[2], 0.0f);
    for (int a = 1; a <= 3; ++a) {
        EXPECT_EQ(r3.MEMORYRADII.at(a, 1), r3.LOCALRADIUS[1]);
        EXPECT_EQ(r3.MEMORYRADII.at(a, 2), 0.0f);
    }
    EXPECT_EQ(r3.HISTOGRAM[0], -7);  // a first run leaves the histogram alone

    RunResult r4 = runAnalysis(CIRCLES, 3, four, 0.0f);
    for (int a = 1; a <= 4; ++a) {
        EXPECT_GT(r4.MEMORYRADII.at(a, 3), 0.0f);
        EXPECT_EQ(r4.MEMORYRADII.at(a, 4), 0.0f);
        EXPECT_NE(r4.GLOBALRADIUS[a - 1], NORADIUS);
    }

    RunResult r5 = runAnalysis(CIRCLES, 3, five, 0.0f);
    for (int a = 1; a <= 5; ++a) EXPECT_GT(r5.MEMORYRADII.at(a, 5), 0.0f);
    float thickness = *std::min_element(r5.GLOBALRADIUS.begin(), r5.GLOBALRADIUS.end());
    RunResult s5 = runAnalysis(CIRCLES, 3, five, thickness);
    EXPECT_EQ(s5.console, " Second run. Statistics running...\r\n \r\n \r\n");
    EXPECT_GE(s5.HISTOGRAM[0], 1);
    EXPECT_EQ(std::accumulate(s5.HISTOGRAM.begin(), s5.HISTOGRAM.end(), 0), 10);
    EXPECT_EQ(s5.MEMORYRADII.values, r5.MEMORYRADII.values);  // both runs compute the same records
    EXPECT_EQ(s5.GLOBALCOMBINATION, r5.GLOBALCOMBINATION);
}
