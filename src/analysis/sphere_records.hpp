// The per-atom records of the sphere analysis and their update for one
// quadruple, offered in lexicographic order.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/memory_list.hpp"

namespace varnholt::analysis {

struct SphereRecords {
    int natoms = 0, memory = 0;
    std::vector<float> memoryRadii;                // natoms x memory
    std::vector<std::int32_t> memoryCombinations;  // natoms x memory x 4
    std::vector<float> localRadius;                // from the consecutive quadruples with the atom inside
    std::vector<float> nonlocalMin;                // 0.0 = empty
    std::vector<std::int32_t> nonlocalCombination; // natoms x 4: the quadruple that last set it

    explicit SphereRecords(int n)
        : natoms(n), memory(memoryFor(n)), memoryRadii(std::size_t(n) * memory, 0.0f),
          memoryCombinations(std::size_t(n) * memory * 4, 0), localRadius(n, 0.0f), nonlocalMin(n, 0.0f),
          nonlocalCombination(std::size_t(n) * 4, 0) {}

    // The consecutive quadruple (s, .., s+3): the first inner atom keeps the
    // smaller of its two consecutive radii; the second is overwritten (its
    // other one comes next in sweep order).
    void offerConsecutive(int s, float R) {
        if (localRadius[s] == 0.0f || localRadius[s] > R) localRadius[s] = R;
        localRadius[s + 1] = R;
    }

    void offer(int i, int j, int k, int l, float R, bool degenerate) {
        const std::int32_t comb[4] = {i, j, k, l};
        if (!degenerate)
            for (int a : comb) {
                std::size_t base = std::size_t(a - 1) * memory;
                memoryInsert<4>(&memoryRadii[base], &memoryCombinations[base * 4], memory, R, comb);
            }
        if (l - i == 3) {
            offerConsecutive(i, R);
        } else {
            for (int a : comb)
                offerMinimum<4>(nonlocalMin[a - 1], &nonlocalCombination[std::size_t(a - 1) * 4], R, comb);
        }
    }
};

}  // namespace varnholt::analysis
