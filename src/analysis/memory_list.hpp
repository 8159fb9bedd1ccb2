// The per-atom list of the smallest radii: a new radius goes before the first
// larger entry or into the first empty slot (0.0), so equal radii keep the
// order in which they were offered; the last entry drops out when full.
#pragma once
#include <algorithm>
#include <cstdint>

namespace varnholt::analysis {

// The number of smallest radii remembered per atom: 12, or every atom of a shorter chain.
inline constexpr int MAXMEMORY = 12;
inline int memoryFor(int natoms) { return natoms < MAXMEMORY ? natoms : MAXMEMORY; }

template <int WIDTH>
inline void memoryInsert(float* radii, std::int32_t* combos, int memory, float R, const std::int32_t* combination) {
    for (int p = 0; p < memory; ++p) {
        if (R < radii[p]) {
            std::copy_backward(radii + p, radii + memory - 1, radii + memory);
            std::copy_backward(combos + p * WIDTH, combos + (memory - 1) * WIDTH, combos + memory * WIDTH);
        } else if (radii[p] != 0.0f) {
            continue;
        }
        radii[p] = R;
        for (int c = 0; c < WIDTH; ++c) combos[p * WIDTH + c] = combination[c];
        return;
    }
}

// A running minimum (0.0 = empty) and the combination that set it: replaced
// only by a strictly smaller radius, so the first of equal radii stays. A
// degenerate combination offers 0.0, which empties it.
template <int WIDTH>
inline void offerMinimum(float& value, std::int32_t* combo, float R, const std::int32_t* combination) {
    if (value == 0.0f || value > R) {
        value = R;
        std::copy_n(combination, WIDTH, combo);
    }
}

}  // namespace varnholt::analysis
