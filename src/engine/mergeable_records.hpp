// Records of one piece of a sweep, made to be merged in sweep order so that
// the result equals one sequential sweep:
// - a memory list is the `memory` smallest radii offered, equal radii in the
//   order offered, so two pieces merge like sorted runs, the earlier piece
//   first among equal radii (this needs every radius above 0.0: a 0.0 would
//   count as an empty slot, so the engine leaves such chains to the plain sweep);
// - a running minimum that a degenerate combination emptied remembers that,
//   and then the later piece alone decides it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/memory_list.hpp"

namespace varnholt::engine {

using analysis::memoryInsert;
using analysis::offerMinimum;

// The memory lists of every atom.
template <int WIDTH>
struct MemoryLists {
    int natoms = 0, memory = 0;
    std::vector<float> radii;
    std::vector<std::int32_t> combos;
    // Each list's last entry, side by side: most radii offered are turned
    // away by it, and one small array stays in the nearest cache.
    std::vector<float> lastEntry;
    // Per atom (position p at p - 1), where given: a radius that its final
    // list stays below (a pruned sweep's ceilings; infinity: none known). A
    // radius from there on is not among the final list's, whatever the
    // other pieces hold, so a piece, whose lists start empty, need not take it.
    const float* beyondFinal = nullptr;

    MemoryLists(int n, int m)
        : natoms(n), memory(m), radii(static_cast<std::size_t>(n) * m, 0.0f),
          combos(static_cast<std::size_t>(n) * m * WIDTH, 0), lastEntry(n, 0.0f) {}

    // Exactly the insertion of the plain sweep; a radius not below a full
    // list's last entry is turned away at once.
    void offer(int atom, float R, const std::int32_t* combination) {
        const float lastR = lastEntry[atom - 1];
        if (lastR != 0.0f && !(R < lastR)) return;
        if (beyondFinal != nullptr && R >= beyondFinal[atom - 1] && std::isfinite(beyondFinal[atom - 1])) return;
        float* r = &radii[static_cast<std::size_t>(atom - 1) * memory];
        memoryInsert<WIDTH>(r, &combos[static_cast<std::size_t>(atom - 1) * memory * WIDTH], memory, R, combination);
        lastEntry[atom - 1] = r[memory - 1];
    }

    // After the lists were replaced whole (as read from elsewhere).
    void refreshLastEntries() {
        lastEntry.assign(natoms, 0.0f);
        for (int a = 0; a < natoms && memory > 0; ++a) lastEntry[a] = radii[static_cast<std::size_t>(a) * memory + memory - 1];
    }

    // Whether the merge takes anything of the later list b: not where it is
    // empty, nor where a is full and b's first entry is below none of a's
    // (b's entries go in order, each only where it is below a's next; equal
    // radii keep a's first). Most lists of a piece of a long sweep take
    // nothing: a test per list instead of a merge.
    bool laterEnters(const float* a, const float* b) const {
        if (memory == 0 || b[0] == 0.0f) return false;
        if (a[memory - 1] == 0.0f) return true;
        bool below = false;
        for (int p = 0; p < memory; ++p) below |= b[0] < a[p];
        return below;
    }

    // Appends the later piece: a stable merge of two ascending lists.
    void mergeLater(const MemoryLists& later) {
        std::vector<float> r(memory);
        std::vector<std::int32_t> c(static_cast<std::size_t>(memory) * WIDTH);
        for (int a = 0; a < natoms; ++a) {
            const float* ra = &radii[static_cast<std::size_t>(a) * memory];
            const float* rb = &later.radii[static_cast<std::size_t>(a) * memory];
            if (!laterEnters(ra, rb)) continue;
            const std::int32_t* ca = &combos[static_cast<std::size_t>(a) * memory * WIDTH];
            const std::int32_t* cb = &later.combos[static_cast<std::size_t>(a) * memory * WIDTH];
            int x = 0, y = 0;
            for (int p = 0; p < memory; ++p) {
                bool haveA = x < memory && ra[x] != 0.0f, haveB = y < memory && rb[y] != 0.0f;
                bool takeB = haveB && (!haveA || rb[y] < ra[x]);
                if (!haveA && !haveB) {
                    r[p] = 0.0f;
                    std::fill_n(&c[static_cast<std::size_t>(p) * WIDTH], WIDTH, 0);
                    continue;
                }
                const std::int32_t* src = takeB ? &cb[y * WIDTH] : &ca[x * WIDTH];
                r[p] = takeB ? rb[y++] : ra[x++];
                std::copy_n(src, WIDTH, &c[static_cast<std::size_t>(p) * WIDTH]);
            }
            std::copy(r.begin(), r.end(), &radii[static_cast<std::size_t>(a) * memory]);
            if (memory > 0) lastEntry[a] = r[memory - 1];
            std::copy(c.begin(), c.end(), &combos[static_cast<std::size_t>(a) * memory * WIDTH]);
        }
    }
};

// A running minimum per atom (0.0 = empty) with the combination that set it.
template <int WIDTH>
struct RunningMinima {
    std::vector<float> value;
    std::vector<std::int32_t> combo;
    std::vector<std::uint8_t> emptied;  // a degenerate combination reset it in this piece

    explicit RunningMinima(int n)
        : value(n, 0.0f), combo(static_cast<std::size_t>(n) * WIDTH, 0), emptied(n, 0) {}

    void offer(int atom, float R, bool degenerate, const std::int32_t* combination) {
        offerMinimum<WIDTH>(value[atom - 1], &combo[static_cast<std::size_t>(atom - 1) * WIDTH], R, combination);
        if (degenerate) emptied[atom - 1] = 1;
    }

    void mergeLater(const RunningMinima& later) {
        for (std::size_t a = 0; a < value.size(); ++a) {
            bool take = later.emptied[a] || (later.value[a] != 0.0f && (value[a] == 0.0f || later.value[a] < value[a]));
            if (later.emptied[a]) emptied[a] = 1;
            if (!take) continue;
            value[a] = later.value[a];
            std::copy_n(&later.combo[a * WIDTH], WIDTH, &combo[a * WIDTH]);
        }
    }
};

}  // namespace varnholt::engine
