// Memory lists of pieces of a sweep merged in order hold what one list
// offered every radius in turn holds, equal radii included; and a piece may
// turn away radii at or above a bound its final list stays below.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/mergeable_records.hpp"

using varnholt::engine::MemoryLists;

namespace {

struct Offer {
    int atom;
    float R;
    std::int32_t combination[4];
};

}  // namespace

TEST(MemoryLists, PiecesMergedInOrderEqualOneListTakingEveryRadius) {
    const int atoms = 5, memory = 12;
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Few distinct radii, so that many are equal; few offers in some
        // rounds, so that lists stay partly empty.
        const int offers = std::uniform_int_distribution<int>(0, round % 3 == 0 ? 20 : 400)(rng);
        std::uniform_int_distribution<int> atom(1, atoms), radius(1, 40), cut(0, 3);
        std::vector<Offer> all;
        for (int t = 0; t < offers; ++t) all.push_back({atom(rng), 0.25f * radius(rng), {t, t + 1, t + 2, t + 3}});
        MemoryLists<4> one(atoms, memory);
        for (const Offer& o : all) one.offer(o.atom, o.R, o.combination);
        // The same offers in pieces of any size (empty ones too), merged in
        // order; with and without a bound just above each final list.
        std::vector<float> above(atoms, std::numeric_limits<float>::infinity());
        for (int a = 1; a <= atoms; ++a)
            if (const float last = one.radii[std::size_t(a) * memory - 1]; last != 0.0f)
                above[a - 1] = std::nextafter(last, 100.0f);
        for (const bool bounded : {false, true}) {
            MemoryLists<4> merged(atoms, memory);
            for (std::size_t t = 0;;) {
                MemoryLists<4> piece(atoms, memory);
                if (bounded) piece.beyondFinal = above.data();
                for (int k = 10 * cut(rng); k > 0 && t < all.size(); --k, ++t)
                    piece.offer(all[t].atom, all[t].R, all[t].combination);
                merged.mergeLater(piece);
                if (t == all.size()) break;
            }
            ASSERT_EQ(merged.radii, one.radii) << round << " " << bounded;
            ASSERT_EQ(merged.combos, one.combos) << round << " " << bounded;
            ASSERT_EQ(merged.lastEntry, one.lastEntry) << round << " " << bounded;
        }
    }
}
