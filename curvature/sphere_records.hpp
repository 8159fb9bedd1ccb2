// The per-atom records of the sphere analysis and their update for one
// quadruple, offered in lexicographic order.
#pragma once
#include <cstdint>
#include <vector>

#include "curvature/arrays.hpp"
#include "curvature/memory_list.hpp"

namespace curvature {

struct SphereRecords {
    int natoms = 0, memory = 0;
    std::vector<float> memR;             // natoms x memory
    std::vector<std::int32_t> memC;      // natoms x memory x 4
    std::vector<float> local;            // from the consecutive quadruples with a inside
    std::vector<float> nonlocalMin;      // 0.0 = empty
    std::vector<std::int32_t> nonlocalComb;  // natoms x 4: the quadruple that last set it

    SphereRecords(int n, const std::vector<std::int32_t>& combinations)
        : natoms(n), memory(memoryFor(n)),
          memR(static_cast<std::size_t>(n) * memory, 0.0f), memC(combinations),
          local(n, 0.0f), nonlocalMin(n, 0.0f), nonlocalComb(static_cast<std::size_t>(n) * 4, 0) {
        memC.resize(static_cast<std::size_t>(n) * memory * 4, 0);
    }

    // The consecutive quadruple (s, .., s+3): the first inner atom keeps the
    // smaller of its two consecutive radii; the second is overwritten (its
    // other one comes next in sweep order).
    void offerConsecutive(int s, float R) {
        if (local[s] == 0.0f || local[s] > R) local[s] = R;
        local[s + 1] = R;
    }

    void offer(int i, int j, int k, int l, float R, bool degenerate) {
        const std::int32_t comb[4] = {i, j, k, l};
        if (!degenerate)
            for (int a : comb) {
                std::size_t base = static_cast<std::size_t>(a - 1) * memory;
                memoryInsert<4>(&memR[base], &memC[base * 4], memory, R, comb);
            }
        if (l - i == 3) {
            offerConsecutive(i, R);
        } else {
            for (int a : comb)
                offerMinimum<4>(nonlocalMin[a - 1], &nonlocalComb[static_cast<std::size_t>(a - 1) * 4], R, comb);
        }
    }
};

}  // namespace curvature
