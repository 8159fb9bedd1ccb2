// The per-atom records of the circle analysis and their update for one
// triple. Triples must be offered in lexicographic order: that order decides
// every tie (a stored value is replaced only by a strictly smaller radius).
#pragma once
#include <cstdint>
#include <vector>

#include "curvature/arrays.hpp"
#include "curvature/memory_list.hpp"

namespace curvature {

struct CircleRecords {
    int natoms = 0, memory = 0;
    std::vector<float> memR;          // natoms x memory, ascending, 0.0 = empty
    std::vector<std::int32_t> memC;   // natoms x memory x 3
    // Class minima (0.0 = empty) with their companions.
    std::vector<float> consMin, sepMin, mixMin;
    std::vector<std::int32_t> consStart;       // start s of (s, s+1, s+2)
    std::vector<std::int32_t> sepComb, mixComb;  // natoms x 3
    std::vector<float> local;         // radius of (a-1, a, a+1); 0.0 = none

    // Cleared records; the memory combinations start from `combinations`
    // (whatever the caller's array holds), as they are never cleared.
    CircleRecords(int n, const std::vector<std::int32_t>& combinations)
        : natoms(n), memory(memoryFor(n)),
          memR(static_cast<std::size_t>(n) * memory, 0.0f), memC(combinations),
          consMin(n, 0.0f), sepMin(n, 0.0f), mixMin(n, 0.0f), consStart(n, 0),
          sepComb(static_cast<std::size_t>(n) * 3, 0), mixComb(static_cast<std::size_t>(n) * 3, 0),
          local(n, 0.0f) {
        memC.resize(static_cast<std::size_t>(n) * memory * 3, 0);
    }

    // The local radius of the middle atom and the consecutive minima of all
    // three, for the consecutive triple (s, s+1, s+2).
    void offerConsecutive(int s, float R) {
        float& l = local[s];
        if (l == 0.0f || l > R) l = R;
        for (int a = s; a <= s + 2; ++a) {
            if (consMin[a - 1] == 0.0f || consMin[a - 1] > R) {
                consMin[a - 1] = R;
                consStart[a - 1] = s;
            }
        }
    }

    // A degenerate triple carries R = 0.0: it stays out of the memory lists
    // but empties the class minima it reaches.
    void offer(int i, int j, int k, float R, bool degenerate) {
        const std::int32_t comb[3] = {i, j, k};
        if (!degenerate)
            for (int a : comb) {
                std::size_t base = static_cast<std::size_t>(a - 1) * memory;
                memoryInsert<3>(&memR[base], &memC[base * 3], memory, R, comb);
            }
        int dj = j - i, dk = k - j;
        if (dj + dk == 2) {
            offerConsecutive(i, R);
        } else {
            bool separated = dk > 1 && dj > 1;
            std::vector<float>& mins = separated ? sepMin : mixMin;
            std::vector<std::int32_t>& combs = separated ? sepComb : mixComb;
            for (int a : comb) offerMinimum<3>(mins[a - 1], &combs[static_cast<std::size_t>(a - 1) * 3], R, comb);
        }
    }
};

}  // namespace curvature
