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

// The block's ball, and the largest ceiling of its atoms.
void addBall(SpherePruning& p, const ChainColumns& chain, int first, int size) {
    const Ball ball = ballAround(chain, first, size, 64);
    float ceiling = 0.0f;
    for (int a = first; a < first + size; ++a) ceiling = std::max(ceiling, p.ceilingAbove[a - 1]);
    p.blockX.push_back(ball.centre[0]), p.blockY.push_back(ball.centre[1]), p.blockZ.push_back(ball.centre[2]);
    p.blockRadius.push_back(ball.radius);
    p.blockCeiling.push_back(ceiling);
}

}  // namespace

Ball ballAround(const ChainColumns& chain, int first, int count, int steps) {
    const auto coordinate = [&](int a, int m) {
        return double((m == 0 ? chain.x : m == 1 ? chain.y : chain.z)[a - 1]);
    };
    double low[3], high[3];
    for (int m = 0; m < 3; ++m) low[m] = high[m] = coordinate(first, m);
    for (int a = first; a < first + count; ++a)
        for (int m = 0; m < 3; ++m)
            low[m] = std::min(low[m], coordinate(a, m)), high[m] = std::max(high[m], coordinate(a, m));
    // Each step moves the centre a shrinking share of the way to the
    // farthest atom. Whatever centre it ends at, the radius holds every atom.
    double c[3];
    for (int m = 0; m < 3; ++m) c[m] = (low[m] + high[m]) / 2;
    const auto squaredDistance = [&](int a, const auto& centre) {
        double d2 = 0;
        for (int m = 0; m < 3; ++m) d2 += (coordinate(a, m) - centre[m]) * (coordinate(a, m) - centre[m]);
        return d2;
    };
    for (int step = 1; step <= steps; ++step) {
        int farthest = first;
        for (int a = first + 1; a < first + count; ++a)
            if (squaredDistance(a, c) > squaredDistance(farthest, c)) farthest = a;
        for (int m = 0; m < 3; ++m) c[m] += (coordinate(farthest, m) - c[m]) / (step + 1);
    }
    Ball ball;
    for (int m = 0; m < 3; ++m) ball.centre[m] = float(c[m]);
    double radius = 0;
    for (int a = first; a < first + count; ++a) radius = std::max(radius, std::sqrt(squaredDistance(a, ball.centre)));
    ball.radius = std::nextafter(float(radius * (1 + 1e-6)), std::numeric_limits<float>::infinity());
    return ball;
}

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
    for (int first = 1; first <= n; first += blockSize) addBall(p, chain, first, std::min(blockSize, n - first + 1));
    p.ballCount = static_cast<int>(p.blockX.size());
    // Whole vectors of balls are read past the last one: copies of it.
    for (int t = 0; t < MAXLANES; ++t) {
        p.blockX.push_back(p.blockX.back()), p.blockY.push_back(p.blockY.back()), p.blockZ.push_back(p.blockZ.back());
        p.blockRadius.push_back(p.blockRadius.back()), p.blockCeiling.push_back(p.blockCeiling.back());
    }
    return p;
}

}  // namespace varnholt::engine
