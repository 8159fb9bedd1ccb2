// Memory lists recomputed a piece at a time on several threads (the rows
// kernel skipping what it proves changes nothing), against the
// plain rules taking every quadruple through the atom in sweep order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "adversarial_chains.hpp"
#include "analysis/memory_list.hpp"
#include "analysis/sphere_radius.hpp"
#include "engine/kernel_set.hpp"
#include "engine/pruning/memory_replay.hpp"

using namespace varnholt::engine;

namespace {

const varnholt::Chain& chainNamed(const std::string& name) {
    static const auto chains = adversarial::chains();
    for (const auto& [label, chain] : chains)
        if (label == name) return chain;
    throw std::runtime_error("no chain " + name);
}

// Every atom's list, the quadruples offered one by one as the plain sweep does.
void plainLists(const std::vector<varnholt::Atom>& atoms, int memory, std::vector<float>& radii,
                std::vector<std::int32_t>& combinations) {
    const int n = static_cast<int>(atoms.size());
    radii.assign(std::size_t(n) * memory, 0.0f);
    combinations.assign(std::size_t(n) * memory * 4, 0);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                for (int l = k + 1; l <= n; ++l) {
                    const auto s = varnholt::analysis::sphereRadius(atoms[i - 1].coords, atoms[j - 1].coords,
                                                                    atoms[k - 1].coords, atoms[l - 1].coords);
                    if (s.degenerate) continue;
                    const std::int32_t q[4] = {i, j, k, l};
                    for (int a : q)
                        varnholt::analysis::memoryInsert<4>(&radii[std::size_t(a - 1) * memory],
                                                            &combinations[std::size_t(a - 1) * memory * 4], memory, s.R,
                                                            q);
                }
}

}  // namespace

// Pieces far smaller than the chain's quadruples, so that rounds stop at the
// zero radius, at the cap on kept radii, and while a list is still open, and
// pieces computed after a stopped one are thrown away; and a pair's rows
// split between calls of the rows kernel.
TEST(MemoryReplay, PiecesOnThreadsGiveThePlainLists) {
    const ReplayPieces sizes[] = {{},
                                  {.size = 61, .whileOpen = 3, .kept = 2, .room = 50},
                                  {.size = 50, .perThread = 1, .whileOpen = 1, .kept = 1000},
                                  {.size = 333, .perThread = 2, .whileOpen = 40, .kept = 9}};
    for (const std::string name : {"a zero radius", "lattice walk", "straight, flat and repeated"}) {
        const std::vector<varnholt::Atom>& atoms = chainNamed(name).atoms;
        const int n = static_cast<int>(atoms.size());
        const int memory = varnholt::analysis::memoryFor(n);
        std::vector<float> expected;
        std::vector<std::int32_t> expectedCombinations;
        plainLists(atoms, memory, expected, expectedCombinations);
        std::vector<std::uint8_t> replay(n, 0);
        for (int a : {1, 6, 17, 28, 39, n})  // the zero radius is at 6, 17, 28, 39
            if (a <= n) replay[a - 1] = 1;
        const KernelSet& kernels = kernelSet("");  // the sets' radii agree bit for bit, tested elsewhere
        for (const ReplayPieces& pieces : sizes)
            for (const auto& [threads, skipProven] : {std::pair{1, true}, {3, true}, {3, false}}) {
                std::vector<float> radii(expected.size(), -1.0f);
                std::vector<std::int32_t> combinations(expectedCombinations.size(), -1);
                ProgressMeter meter({});
                replayMemoryLists(atoms, replay, radii, combinations, memory, kernels, skipProven, threads, meter,
                                  pieces);
                for (int a = 1; a <= n; ++a) {
                    if (!replay[a - 1]) continue;
                    const std::size_t at = std::size_t(a - 1) * memory;
                    const std::vector<float> got(radii.begin() + at, radii.begin() + at + memory),
                        want(expected.begin() + at, expected.begin() + at + memory);
                    const std::vector<std::int32_t> gotQ(combinations.begin() + at * 4,
                                                         combinations.begin() + (at + memory) * 4),
                        wantQ(expectedCombinations.begin() + at * 4, expectedCombinations.begin() + (at + memory) * 4);
                    ASSERT_EQ(got, want) << name << " atom " << a << " piece " << pieces.size << " threads " << threads
                                         << (skipProven ? " skipping" : "");
                    ASSERT_EQ(gotQ, wantQ) << name << " atom " << a;
                }
            }
    }
}
