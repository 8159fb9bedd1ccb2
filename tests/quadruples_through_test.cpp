// The quadruples through an atom after a given one, against plain enumeration.
#include <gtest/gtest.h>

#include <vector>

#include "engine/pruning/quadruples_through.hpp"

using varnholt::engine::Quadruple;

// Every increasing quadruple of 1..n is built by brute force in lexicographic order. Each atom x
// is paired with each lower bound, and quadruplesThroughAfter's visits and countThroughAfter's
// count are checked against a plain filter of that list.
TEST(QuadruplesThrough, VisitsExactlyTheQuadruplesThroughAnAtomAfterAGivenOne) {
    // n = 9 gives C(9,4) = 126 quadruples, so 9 × 127 cases.
    const int n = 9;
    std::vector<Quadruple> all;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                for (int l = k + 1; l <= n; ++l) all.push_back({i, j, k, l});
    std::vector<Quadruple> afters = {{0, 0, 0, 0}};
    afters.insert(afters.end(), all.begin(), all.end());
    for (int x = 1; x <= n; ++x)
        for (const Quadruple& after : afters) {
            std::vector<Quadruple> expected;
            long count = 0;
            for (const Quadruple& q : all) {
                const bool through = q[0] == x || q[1] == x || q[2] == x || q[3] == x;
                // Strictly after: a q equal to 'after' is skipped, since !(after < q) holds for
                // it.
                if (!through || (after[0] != 0 && !(after < q))) continue;
                ++count;
                // The count keeps quadruples of four consecutive atoms, such as {2,3,4,5} where
                // q[3] - q[0] = 3, but the visitor must skip them. On such a range the two results
                // differ.
                if (q[3] - q[0] != 3) expected.push_back(q);
            }
            std::vector<Quadruple> visited;
            // The vectors are compared in order, so the visits must come in the lexicographic
            // order of `all`.
            varnholt::engine::quadruplesThroughAfter(n, x, after, [&](const Quadruple& q) { visited.push_back(q); });
            EXPECT_EQ(visited, expected) << "x " << x << " after " << after[0] << after[1] << after[2] << after[3];
            EXPECT_EQ(varnholt::engine::countThroughAfter(n, x, after), count) << "x " << x;
        }
}

// Unlike the visitor, the rows also hold consecutive quadruples. The test takes every quadruple
// through x whose first atom is at least `first`, concatenated row by row in lexicographic order.
TEST(QuadruplesThrough, RowsHoldEveryQuadrupleThroughAnAtomInSweepOrder) {
    // n = 4 has the single quadruple {1,2,3,4}.
    for (int n : {4, 5, 9}) {
        std::vector<Quadruple> all;
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                for (int k = j + 1; k <= n; ++k)
                    for (int l = k + 1; l <= n; ++l) all.push_back({i, j, k, l});
        for (int x = 1; x <= n; ++x)
            for (int first = 1; first <= x + 1; ++first) {
                std::vector<Quadruple> expected, visited;
                for (const Quadruple& q : all)
                    if (q[0] >= first && (q[0] == x || q[1] == x || q[2] == x || q[3] == x)) expected.push_back(q);
                varnholt::engine::RowsThrough rows(n, x, first);
                varnholt::engine::QuadrupleRow row;
                while (rows.next(row)) {
                    EXPECT_GE(row.size(), 1);
                    // A row spans from..to inclusive, and at(t) gives its t-th quadruple.
                    for (int t = row.from; t <= row.to; ++t) visited.push_back(row.at(t));
                }
                EXPECT_EQ(visited, expected) << "n " << n << " x " << x << " first " << first;
            }
    }
}
