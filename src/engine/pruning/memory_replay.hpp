// The memory lists that a zero radius left to the plain rules, computed
// again after a fast sphere sweep, on all threads for each atom.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/kernel_set.hpp"
#include "engine/progress_meter.hpp"
#include "varnholt/chain.hpp"

namespace varnholt::engine {

// How the quadruples through an atom are cut into pieces for the threads.
struct ReplayPieces {
    std::int64_t size = std::int64_t(1) << 20;  // quadruples per piece
    int perThread = 4;                          // pieces per thread in a round (the threads take them as they come)
    std::int64_t whileOpen = 4096;              // one piece of this size while the list has an empty slot
    std::size_t kept = std::size_t(1) << 13;    // radii a piece hands back at most before it stops
    std::int64_t room = std::int64_t(1) << 16;  // last atoms one call of the rows kernel leaves at most
};

// The memory lists of the atoms marked in `replay` (see
// SpherePiece::replayMemory), each computed again from all the quadruples
// through its atom in sweep order, with the plain rules; with `skipProven`,
// skipping those the rows kernel proves to change nothing. Lists of
// `memory` radii per atom, as the records hold them.
void replayMemoryLists(const std::vector<Atom>& atoms, const std::vector<std::uint8_t>& replay,
                       std::vector<float>& radii, std::vector<std::int32_t>& combinations, int memory,
                       const KernelSet& kernels, bool skipProven, int threads, ProgressMeter& meter,
                       const ReplayPieces& pieces = ReplayPieces{});

}  // namespace varnholt::engine
