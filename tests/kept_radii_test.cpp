// The radii a sweep keeps aside: pieces of any size appended in order give
// every radius once, in order, and the list goes on growing after a merge.
#include <gtest/gtest.h>

#include <vector>

#include "engine/histogram_tally.hpp"

using varnholt::engine::KeptRadii;

TEST(KeptRadii, PiecesOfAnySizeMergeInOrderAndGrowOn) {
    // Empty, one, a first block's worth and one more, and pieces past the
    // largest block: half-filled last blocks are cut to their radii.
    const std::vector<std::size_t> sizes = {0, 1, 255, 256, 257, 5000, 0, 40000, 3};
    KeptRadii merged;
    std::vector<float> expected;
    float next = 1.0f;
    for (std::size_t size : sizes) {
        KeptRadii piece;
        for (std::size_t t = 0; t < size; ++t) piece.push_back(next), expected.push_back(next), next += 1.0f;
        merged.append(piece);
        EXPECT_EQ(piece.size(), 0u);
        // The merged list takes radii of its own after each merge.
        merged.push_back(next), expected.push_back(next), next += 1.0f;
    }
    KeptRadii moved = std::move(merged);
    EXPECT_EQ(moved.size(), expected.size());
    EXPECT_EQ(moved.all(), expected);
    KeptRadii copy;
    copy.assign(expected);
    EXPECT_EQ(copy.all(), expected);
}
