// Non-local minima computed again after a pruned sweep (the rows kernel
// skipping what reaches the least radius yet), against the plain running
// minimum over the same quadruples in sweep order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "adversarial_chains.hpp"
#include "analysis/sphere_radius.hpp"
#include "engine/kernel_set.hpp"
#include "engine/pruning/nonlocal_repair.hpp"

using namespace varnholt::engine;

namespace {

struct Minimum {
    float R = 0.0f;
    Quadruple q{0, 0, 0, 0};
    bool plain = true;  // no degenerate or zero radius among the quadruples
};

// The running minimum of atom a over its non-consecutive quadruples after
// `after` (lexicographic order is sweep order), replaced only by a smaller radius.
Minimum plainMinimum(const std::vector<varnholt::Atom>& atoms, int a, const Quadruple& after) {
    const int n = static_cast<int>(atoms.size());
    Minimum m;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                for (int l = k + 1; l <= n; ++l) {
                    const Quadruple q{i, j, k, l};
                    if ((i != a && j != a && k != a && l != a) || l - i == 3 || !(after < q || after[0] == 0)) continue;
                    const auto s = varnholt::analysis::sphereRadius(atoms[i - 1].coords, atoms[j - 1].coords,
                                                                    atoms[k - 1].coords, atoms[l - 1].coords);
                    if (s.degenerate || s.R == 0.0f) m.plain = false;
                    if (m.R == 0.0f || s.R < m.R) m.R = s.R, m.q = q;
                }
    return m;
}

}  // namespace

// Every atom alone, over all its quadruples and over those after one of
// them, with the sweep's own minimum empty, equal to the true minimum (set
// by a later quadruple of equal radius, as far as the repair can tell) and
// just above it: the rows kernel must not skip the quadruple that is the
// minimum, nor one just below the least radius it holds.
TEST(NonlocalRepair, EqualsThePlainRunningMinimum) {
    const KernelSet& kernels = kernelSet("");
    const auto chains = adversarial::chains();
    int checked = 0;
    for (const auto& [name, chain] : chains) {
        if (name != "random walk" && name != "compact walk" && name != "lattice walk") continue;
        const std::vector<varnholt::Atom>& atoms = chain.atoms;
        const int n = static_cast<int>(atoms.size());
        for (int a = 1; a <= n; a += 3) {
            const Quadruple middle = a <= n / 2 ? Quadruple{a, a + 2, n / 2 + 3, n} : Quadruple{1, a - 5, a, n - 1};
            for (const Quadruple& after : {Quadruple{0, 0, 0, 0}, middle}) {
                const Minimum want = plainMinimum(atoms, a, after);
                if (!want.plain || want.R == 0.0f) continue;
                const float inf = std::numeric_limits<float>::infinity();
                for (const float sweepMinimum : {0.0f, want.R, std::nextafter(want.R, inf), want.R * 1.01f}) {
                    std::vector<float> skippedSince(n + MAXLANES, inf);
                    skippedSince[a - 1] = 0.0f;
                    std::vector<Quadruple> lastDegenerate(n, Quadruple{0, 0, 0, 0});
                    lastDegenerate[a - 1] = after;
                    RunningMinima<4> nonlocal(n);
                    nonlocal.value[a - 1] = sweepMinimum;
                    for (int c = 0; c < 4; ++c) nonlocal.combo[std::size_t(a - 1) * 4 + c] = n - c;
                    SweepOutcome out;
                    ProgressMeter meter({});
                    ASSERT_TRUE(repairNonlocalMinima(atoms, skippedSince, lastDegenerate, nonlocal, kernels, 2, out,
                                                     meter));
                    ASSERT_EQ(out.repairedAtoms, 1);
                    const std::int32_t* combo = &nonlocal.combo[std::size_t(a - 1) * 4];
                    const Quadruple got{combo[0], combo[1], combo[2], combo[3]};
                    ASSERT_EQ(nonlocal.value[a - 1], want.R) << name << " atom " << a << " from " << sweepMinimum;
                    ASSERT_EQ(got, want.q) << name << " atom " << a << " from " << sweepMinimum;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 40);
}
