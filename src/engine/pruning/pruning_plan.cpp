// The ceilings of a pruned sphere sweep, from the quadruples near each atom.
#include "engine/pruning/pruning_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/memory_list.hpp"
#include "analysis/sphere_radius.hpp"

namespace varnholt::engine {

namespace {

// Chains shorter than this are swept in full: there is little to skip.
constexpr int FEWESTFORPRUNING = 40;
// Every atom's candidates for a ceiling: quadruples with three atoms from
// this many positions on either side of it.
constexpr int CEILINGWINDOW = 6;

// The block's centre (near that of the smallest ball around it, in float)
// and a radius that no atom exceeds: the largest distance, computed in double
// from float coordinates, then rounded up with room to spare.
void addBall(SpherePruning& p, const std::vector<Atom>& atoms, int first, int size) {
    float low[3], high[3];
    for (int m = 0; m < 3; ++m) low[m] = high[m] = atoms[first - 1].coords[m];
    float ceiling = 0.0f;
    for (int a = first; a < first + size; ++a) {
        for (int m = 0; m < 3; ++m) low[m] = std::min(low[m], atoms[a - 1].coords[m]), high[m] = std::max(high[m], atoms[a - 1].coords[m]);
        ceiling = std::max(ceiling, p.ceilingAbove[a - 1]);
    }
    // From the box's middle towards the smallest ball: each step moves the
    // centre a shrinking share of the way to the farthest atom. Whatever
    // centre it ends at, the radius below holds every atom.
    double c[3];
    for (int m = 0; m < 3; ++m) c[m] = (double(low[m]) + high[m]) / 2;
    for (int step = 1; step <= 64; ++step) {
        int farthest = first;
        double largest = -1;
        for (int a = first; a < first + size; ++a) {
            double d2 = 0;
            for (int m = 0; m < 3; ++m) d2 += (atoms[a - 1].coords[m] - c[m]) * (atoms[a - 1].coords[m] - c[m]);
            if (d2 > largest) largest = d2, farthest = a;
        }
        for (int m = 0; m < 3; ++m) c[m] += (atoms[farthest - 1].coords[m] - c[m]) / (step + 1);
    }
    float centre[3];
    for (int m = 0; m < 3; ++m) centre[m] = float(c[m]);
    double radius = 0;
    for (int a = first; a < first + size; ++a) {
        double d2 = 0;
        for (int m = 0; m < 3; ++m) d2 += (double(atoms[a - 1].coords[m]) - centre[m]) * (double(atoms[a - 1].coords[m]) - centre[m]);
        radius = std::max(radius, std::sqrt(d2));
    }
    p.blockX.push_back(centre[0]), p.blockY.push_back(centre[1]), p.blockZ.push_back(centre[2]);
    p.blockRadius.push_back(std::nextafter(float(radius * (1 + 1e-6)), std::numeric_limits<float>::infinity()));
    p.blockCeiling.push_back(ceiling);
}

}  // namespace

SpherePruning planSpherePruning(const std::vector<Atom>& atoms, const ChainColumns& chain, const HistogramPlan& plan,
                                int memory, int blockSize) {
    SpherePruning p;
    const int n = static_cast<int>(atoms.size());
    const ChainLimits limits = chainLimits(chain, n);
    if (plan.mode == HistogramPlan::None || n < FEWESTFORPRUNING || memory != analysis::MAXMEMORY ||
        !(plan.lastBinFrom > 0.0f) || !limits.certifiable)
        return p;
    p.enabled = true;
    p.chain = limits;
    p.lastBinFrom = plan.lastBinFrom;
    const float inf = std::numeric_limits<float>::infinity();
    p.ceilingAbove.assign(n + MAXLANES, inf);  // whole batches read past the end
    for (int x = 1; x <= n; ++x) {
        std::vector<int> near;
        for (int y = std::max(1, x - CEILINGWINDOW); y <= std::min(n, x + CEILINGWINDOW); ++y)
            if (y != x) near.push_back(y);
        std::vector<float> radii;
        for (std::size_t a = 0; a < near.size(); ++a)
            for (std::size_t b = a + 1; b < near.size(); ++b)
                for (std::size_t c = b + 1; c < near.size(); ++c) {
                    int q[4] = {x, near[a], near[b], near[c]};
                    std::sort(q, q + 4);
                    analysis::SphereRadius s = analysis::sphereRadius(
                        atoms[q[0] - 1].coords, atoms[q[1] - 1].coords, atoms[q[2] - 1].coords, atoms[q[3] - 1].coords);
                    if (!s.degenerate && s.R > 0.0f) radii.push_back(s.R);
                }
        if (static_cast<int>(radii.size()) >= memory) {
            std::nth_element(radii.begin(), radii.begin() + (memory - 1), radii.end());
            p.ceilingAbove[x - 1] = std::nextafter(radii[memory - 1], inf);
        }
    }
    p.leastCeilingFrom.assign(n + 1, inf);
    for (int x = n; x >= 1; --x) p.leastCeilingFrom[x - 1] = std::min(p.ceilingAbove[x - 1], p.leastCeilingFrom[x]);
    p.blockSize = blockSize;
    for (int first = 1; first <= n; first += blockSize) addBall(p, atoms, first, std::min(blockSize, n - first + 1));
    p.ballCount = static_cast<int>(p.blockX.size());
    // Whole vectors of balls are read past the last one: copies of it.
    for (int t = 0; t < MAXLANES; ++t) {
        p.blockX.push_back(p.blockX.back()), p.blockY.push_back(p.blockY.back()), p.blockZ.push_back(p.blockZ.back());
        p.blockRadius.push_back(p.blockRadius.back()), p.blockCeiling.push_back(p.blockCeiling.back());
    }
    return p;
}

}  // namespace varnholt::engine
