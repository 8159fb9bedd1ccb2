// Cross product and determinant: pivoting, sign and singular columns.
#include <gtest/gtest.h>

#include "analysis/geometry.hpp"

using varnholt::analysis::crossProduct;
using varnholt::analysis::determinant;
using V = varnholt::analysis::Vector3;

TEST(Geometry, CrossProduct) {
    EXPECT_EQ(crossProduct(V{1, 0, 0}, V{0, 1, 0}), (V{0, 0, 1}));
    EXPECT_EQ(crossProduct(V{0, 1, 0}, V{1, 0, 0}), (V{0, 0, -1}));
    EXPECT_EQ(crossProduct(V{1, 2, 3}, V{1, 2, 3}), (V{0, 0, 0}));
    EXPECT_EQ(crossProduct(V{1, 2, 3}, V{4, 5, 6}), (V{-3, 6, -3}));
}

TEST(Geometry, DeterminantPivotingAndSign) {
    struct Case {
        int n;
        std::vector<float> rows;
        float expected;
    } cases[] = {
        {0, {}, 1.0f},
        {1, {-2.5f}, -2.5f},
        {2, {0, 1, 1, 0}, -1.0f},
        {2, {2, 100000, 1, 1}, -99998.0f},  // scaled pivot: row 2 although row 1 holds the larger entry
        {2, {1, 1, 2, 2.5f}, 0.5f},         // ratios, not magnitudes
        {2, {2, 1, 4, 2}, 0.0f},            // equal ratios: the first row stays the pivot
        {3, {0, 1, 2, 0, 3, 4, 0, 5, 6}, 0.0f},  // singular first column
        {3, {1, 2, 3, 4, 5, 6, 1, 2, 3}, 0.0f},  // two equal rows
        {4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1.0f},
        {3, {0, 0, 2, 0, 3, 0, 1, 0, 0}, -6.0f},  // odd row order
    };
    for (const Case& c : cases) {
        std::vector<float> before = c.rows;
        EXPECT_EQ(determinant(c.rows, c.n), c.expected) << "n = " << c.n;
        EXPECT_EQ(c.rows, before);
    }
    const float four[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    std::vector<float> flat(&four[0][0], &four[0][0] + 16);
    EXPECT_EQ(determinant(four), determinant(flat, 4));
    EXPECT_NE(determinant(four), 0.0f);
}
