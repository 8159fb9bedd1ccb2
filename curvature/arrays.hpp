// The arrays the analyses share with their caller. Positions are 1-based
// everywhere they are stored or printed; element a - 1 belongs to atom a.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace curvature {

using RealArray = std::vector<float>;                // one value per atom
using CombinationArray = std::vector<std::int32_t>;  // `width` positions per atom
using Histogram = std::array<std::int32_t, 200>;     // bin b at index b - 1

inline constexpr int MAXMEMORY = 12;

inline int memoryFor(int natoms) { return natoms < MAXMEMORY ? natoms : MAXMEMORY; }

// MEMORYRADII: per atom the `memory` smallest radii, ascending, 0.0 = empty.
struct MemoryRadii {
    int natoms = 0, memory = 0;
    std::vector<float> values;
    MemoryRadii() = default;
    MemoryRadii(int n, int m) : natoms(n), memory(m), values(static_cast<std::size_t>(n) * m, 0.0f) {}
    float at(int atom, int slot) const { return values[static_cast<std::size_t>(atom - 1) * memory + (slot - 1)]; }
};

// MEMORYCOMBINATIONS: per atom and slot the `width` positions of the combination.
struct MemoryCombinations {
    int natoms = 0, memory = 0, width = 0;
    std::vector<std::int32_t> values;
    MemoryCombinations() = default;
    MemoryCombinations(int n, int m, int w)
        : natoms(n), memory(m), width(w), values(static_cast<std::size_t>(n) * m * w, 0) {}
    const std::int32_t* at(int atom, int slot) const {
        return &values[(static_cast<std::size_t>(atom - 1) * memory + (slot - 1)) * width];
    }
};

// Releases an array: it holds no elements and no storage afterwards.
template <class V>
void release(V& v) {
    V().swap(v);
}

}  // namespace curvature
