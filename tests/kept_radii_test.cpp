// The radii a sweep keeps aside: pieces of any size appended in order give
// every radius once, in order, and the list goes on growing after a merge;
// counted into the histogram on any number of threads alike.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/histogram_tally.hpp"

using varnholt::engine::KeptRadii;
using varnholt::Histogram;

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

TEST(KeptRadii, CountedAlikeOnAnyNumberOfThreads) {
    // Pieces of many sizes (blocks of every size), enough radii for several
    // threads, with radii in every bin, below the thickness and past bin 200.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> radius(1.0f, 9.0f);
    const float thickness = 2.5f;
    KeptRadii kept;
    Histogram expected{};
    for (std::size_t size : {70000u, 3u, 300u, 20000u, 1u, 90000u, 4096u}) {
        KeptRadii piece;
        for (std::size_t t = 0; t < size; ++t) {
            const float R = radius(random);
            piece.push_back(R);
            ++expected[varnholt::analysis::histogramBin(R, thickness) - 1];
        }
        kept.append(piece);
    }
    for (int threads : {1, 2, 3, 8}) {
        Histogram counts{};
        counts[199] = 7;  // counted onto what is there
        varnholt::engine::countKept(kept, thickness, threads, counts);
        counts[199] -= 7;
        EXPECT_EQ(counts, expected) << threads << " threads";
    }
}
