// The per-atom records of the circle analysis and their update for one
// triple. Triples must be offered in lexicographic order: that order decides
// every tie (a stored value is replaced only by a strictly smaller radius).
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/memory_list.hpp"

namespace varnholt::analysis {

struct CircleRecords {
    int natoms = 0, memory = 0;
    std::vector<float> memoryRadii;                // natoms x memory, ascending, 0.0 = empty
    std::vector<std::int32_t> memoryCombinations;  // natoms x memory x 3
    // Class minima (0.0 = empty) with the combinations that set them.
    std::vector<float> consecutiveMin, separatedMin, mixedMin;
    std::vector<std::int32_t> consecutiveStart;                        // start s of (s, s+1, s+2)
    std::vector<std::int32_t> separatedCombination, mixedCombination;  // natoms x 3
    std::vector<float> localRadius;  // radius of (a-1, a, a+1); 0.0 = none

    explicit CircleRecords(int n)
        : natoms(n), memory(memoryFor(n)), memoryRadii(std::size_t(n) * memory, 0.0f),
          memoryCombinations(std::size_t(n) * memory * 3, 0), consecutiveMin(n, 0.0f), separatedMin(n, 0.0f),
          mixedMin(n, 0.0f), consecutiveStart(n, 0), separatedCombination(std::size_t(n) * 3, 0),
          mixedCombination(std::size_t(n) * 3, 0), localRadius(n, 0.0f) {}

    // The local radius of the middle atom and the consecutive minima of all
    // three, for the consecutive triple (s, s+1, s+2).
    void offerConsecutive(int s, float R) {
        float& l = localRadius[s];
        if (l == 0.0f || l > R) l = R;
        for (int a = s; a <= s + 2; ++a) {
            if (consecutiveMin[a - 1] == 0.0f || consecutiveMin[a - 1] > R) {
                consecutiveMin[a - 1] = R;
                consecutiveStart[a - 1] = s;
            }
        }
    }

    // A degenerate triple carries R = 0.0: it stays out of the memory lists
    // but empties the class minima it reaches.
    void offer(int i, int j, int k, float R, bool degenerate) {
        const std::int32_t comb[3] = {i, j, k};
        if (!degenerate)
            for (int a : comb) {
                std::size_t base = std::size_t(a - 1) * memory;
                memoryInsert<3>(&memoryRadii[base], &memoryCombinations[base * 3], memory, R, comb);
            }
        int dj = j - i, dk = k - j;
        if (dj + dk == 2) {
            offerConsecutive(i, R);
        } else {
            bool separated = dk > 1 && dj > 1;
            std::vector<float>& mins = separated ? separatedMin : mixedMin;
            std::vector<std::int32_t>& combs = separated ? separatedCombination : mixedCombination;
            for (int a : comb) offerMinimum<3>(mins[a - 1], &combs[std::size_t(a - 1) * 3], R, comb);
        }
    }
};

}  // namespace varnholt::analysis
