// The ceilings of a pruned sphere sweep, from the quadruples near each atom.
#include "engine/pruning/pruning_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "analysis/circle_radius.hpp"
#include "analysis/memory_list.hpp"
#include "analysis/sphere_radius.hpp"
#include "engine/parallel.hpp"

namespace varnholt::engine {

namespace {

// Chains shorter than this are swept in full: there is little to skip.
constexpr int FEWESTFORPRUNING = 40;
// The rows kernel keys its lanes by last atom and row in 16 bits each; a
// chain this long would take centuries to sweep anyway.
constexpr int MOSTFORPRUNING = 32767;
// Every atom's candidates for a ceiling: combinations of it with atoms among
// this many nearest it in space. The smallest radii through an atom come from
// atoms close to it, wherever they are in the chain: in a folded chain many
// are far along it (across a sheet, the next layer of a helix bundle), and a
// window of positions around the atom misses them. Twelve give about the
// final memory lists' last radii on real and random chains alike; for
// spheres ten do nearly as well (120 quadruples an atom instead of 220,
// four per cent of a 115-atom analysis), and fewer leave ceilings too high.
template <int WIDTH>
constexpr int CEILINGNEIGHBOURS = WIDTH == 4 ? 10 : 12;

// The block's ball and the largest ceiling of its atoms. The centre starts at
// the middle of the block's box and moves towards the smallest ball around
// it: each step a shrinking share of the way to the farthest atom. Whatever
// centre it ends at (in float), the radius holds every atom: the largest
// distance, computed in double, rounded up with room to spare.
void addBall(SpherePruning& p, const ChainColumns& chain, int first, int size) {
    const float* axes[3] = {chain.x + (first - 1), chain.y + (first - 1), chain.z + (first - 1)};
    double c[3];
    for (int m = 0; m < 3; ++m) {
        double low = axes[m][0], high = low;
        for (int a = 1; a < size; ++a)
            low = std::min(low, double(axes[m][a])), high = std::max(high, double(axes[m][a]));
        c[m] = (low + high) / 2;
    }
    const auto squaredDistance = [&](int a, const auto& centre) {
        double d2 = 0;
        for (int m = 0; m < 3; ++m) d2 += (axes[m][a] - double(centre[m])) * (axes[m][a] - double(centre[m]));
        return d2;
    };
    for (int step = 1; step <= 64; ++step) {
        int farthest = 0;
        double largest = squaredDistance(0, c);
        for (int a = 1; a < size; ++a)
            if (const double d2 = squaredDistance(a, c); d2 > largest) largest = d2, farthest = a;
        for (int m = 0; m < 3; ++m) c[m] += (axes[m][farthest] - c[m]) / (step + 1);
    }
    const float centre[3] = {float(c[0]), float(c[1]), float(c[2])};
    double largest = 0;
    float ceiling = 0.0f;
    for (int a = 0; a < size; ++a) {
        largest = std::max(largest, squaredDistance(a, centre));
        ceiling = std::max(ceiling, p.ceilingAbove[first + a - 1]);
    }
    p.blockX.push_back(centre[0]), p.blockY.push_back(centre[1]), p.blockZ.push_back(centre[2]);
    const float radius = float(std::sqrt(largest) * (1 + 1e-6));
    p.blockRadius.push_back(std::nextafter(radius, std::numeric_limits<float>::infinity()));
    p.blockCeiling.push_back(ceiling);
}

// Per run of third atoms and block, the least and largest squared distance
// between their atoms, as floats evaluate them (each errs by at most 5 u),
// pushed out by 8 u.
void addRunDistances(SpherePruning& p, const ChainColumns& chain, int n) {
    const std::size_t entries = runTableEntries(n, p.blockSize);
    if (entries == 0) return;
    const int runs = n / THIRDRUN + 1;
    p.runStride = p.ballCount + MAXLANES;
    const float u = 0x1p-24f, inf = std::numeric_limits<float>::infinity();
    p.runLow.assign(entries, 0.0f);
    p.runHigh.assign(entries, inf);
    for (int r = 0; r < runs; ++r)
        for (int b = 0; b < p.ballCount; ++b) {
            float least = inf, largest = 0.0f;
            for (int c = std::max(1, r * THIRDRUN); c <= std::min(n, (r + 1) * THIRDRUN - 1); ++c)
                for (int q = b * p.blockSize + 1; q <= std::min(n, (b + 1) * p.blockSize); ++q) {
                    const float dx = chain.x[q - 1] - chain.x[c - 1], dy = chain.y[q - 1] - chain.y[c - 1],
                                dz = chain.z[q - 1] - chain.z[c - 1];
                    const float square = dx * dx + dy * dy + dz * dz;
                    least = std::min(least, square), largest = std::max(largest, square);
                }
            p.runLow[std::size_t(r) * p.runStride + b] = least * (1 - 8 * u);
            p.runHigh[std::size_t(r) * p.runStride + b] = largest * (1 + 8 * u);
        }
}

// Each atom's squared distances over each block's own atoms, as `kernels`
// forms them for its rows kernel: every atom is A or B of many pairs, and
// each thread would form them again for itself. Kept up to MOSTATOMSKEPT
// atoms (n^2 / lanes floats twice: 4 MiB with 8 lanes, 8 with the 4 of the
// baseline); longer chains form them per pair.
constexpr int MOSTATOMSKEPT = 2048;
void addAtomBounds(SpherePruning& p, const ChainColumns& chain, const KernelSet& kernels, int threads) {
    const int n = p.atoms;
    if (n > MOSTATOMSKEPT || p.blockSize != kernels.lanes) return;
    p.atomStride = (p.ballCount + kernels.lanes - 1) / kernels.lanes * kernels.lanes;
    p.atomLow.resize(std::size_t(n) * p.atomStride);
    p.atomHigh.resize(p.atomLow.size());
    const BlockBalls balls = p.blocks();  // (the table's pointers are not read)
    // A few hundred atoms' rows (some tens of microseconds) are worth a thread.
    const std::vector<Chunk> chunks = planChunks(1, n, [](int) { return 1.0; }, std::min(4 * threads, n / 256 + 1));
    ProgressMeter quiet({});
    runParallel(threads, static_cast<int>(chunks.size()), [&](int piece) {
        for (int a = chunks[piece].first; a <= chunks[piece].last; ++a) {
            const Vector3 Q{chain.x[a - 1], chain.y[a - 1], chain.z[a - 1]};
            const std::size_t row = std::size_t(a - 1) * p.atomStride;
            kernels.blockBounds(Q, chain, balls, &p.atomLow[row], &p.atomHigh[row], nullptr);
        }
    }, quiet);
}

// The balls around blocks of `blockSize` atoms (their ceilings from the
// plan's, which must be set) and the table of runs and blocks.
void addBalls(SpherePruning& p, const ChainColumns& chain, int n, int blockSize) {
    p.blockSize = blockSize;
    p.atoms = n;
    for (int first = 1; first <= n; first += blockSize) addBall(p, chain, first, std::min(blockSize, n - first + 1));
    p.ballCount = static_cast<int>(p.blockX.size());
    // Whole vectors of balls are read past the last one: copies of it.
    for (int t = 0; t < MAXLANES; ++t) {
        p.blockX.push_back(p.blockX.back()), p.blockY.push_back(p.blockY.back()), p.blockZ.push_back(p.blockZ.back());
        p.blockRadius.push_back(p.blockRadius.back()), p.blockCeiling.push_back(p.blockCeiling.back());
    }
    addRunDistances(p, chain, n);
}

// The positions of the `count` atoms nearest atom x (position x
// at x - 1), in increasing order: squared distances in double from the float
// coordinates, ties to the lower position, so that every machine picks the
// same ones.
std::vector<int> nearestNeighbours(const std::vector<Atom>& atoms, int x, int count) {
    const int n = static_cast<int>(atoms.size());
    std::vector<std::pair<double, int>> byDistance;  // (squared distance, position)
    const auto& a = atoms[x - 1].coords;
    for (int y = 1; y <= n; ++y) {
        if (y == x) continue;
        const auto& b = atoms[y - 1].coords;
        double d2 = 0;
        for (int m = 0; m < 3; ++m) d2 += (double(b[m]) - double(a[m])) * (double(b[m]) - double(a[m]));
        byDistance.push_back({d2, y});
    }
    const auto keep = byDistance.begin() + std::min<std::ptrdiff_t>(count, byDistance.size());
    std::partial_sort(byDistance.begin(), keep, byDistance.end());
    std::vector<int> nearest;
    for (auto p = byDistance.begin(); p != keep; ++p) nearest.push_back(p->second);
    std::sort(nearest.begin(), nearest.end());
    return nearest;
}

// Per atom x (position x at x - 1), just above the memory-th smallest radius
// among the combinations of x with WIDTH - 1 of the atoms nearest it: x's
// final memory list holds only radii below that (infinity where fewer such
// combinations have a radius). radiiOf(q, count, R) gives the radii of
// `count` combinations, positions in increasing order, 0 for no radius; it
// is called from `threads` threads at once. Padded past the chain's end,
// where whole batches read.
template <int WIDTH, class RadiiOf>
AlignedVector<float> localCeilings(const std::vector<Atom>& atoms, int memory, int threads, RadiiOf radiiOf) {
    const int n = static_cast<int>(atoms.size());
    const float inf = std::numeric_limits<float>::infinity();
    AlignedVector<float> ceilings(n + MAXLANES, inf);
    if (memory <= 0) return ceilings;
    // A few hundred radii an atom: pieces of 16 atoms or more are worth a thread.
    const std::vector<Chunk> chunks = planChunks(1, n, [](int) { return 1.0; }, std::min(4 * threads, n / 16 + 1));
    ProgressMeter quiet({});
    runParallel(threads, static_cast<int>(chunks.size()), [&](int piece) {
        std::vector<std::array<int, WIDTH>> combinations;
        std::vector<float> radii;
        for (int x = chunks[piece].first; x <= chunks[piece].last; ++x) {
            const std::vector<int> near = nearestNeighbours(atoms, x, CEILINGNEIGHBOURS<WIDTH>);
            combinations.clear();
            // The (WIDTH - 1)-subsets of `near`, by their indices c[0] < c[1] < ...
            int c[WIDTH - 1];
            for (int m = 0; m < WIDTH - 1; ++m) c[m] = m;
            const int size = static_cast<int>(near.size());
            while (size >= WIDTH - 1) {
                std::array<int, WIDTH> q{x};
                for (int m = 0; m < WIDTH - 1; ++m) q[m + 1] = near[c[m]];
                std::sort(q.begin(), q.end());
                combinations.push_back(q);
                int m = WIDTH - 2;
                while (m >= 0 && c[m] == size - (WIDTH - 1) + m) --m;
                if (m < 0) break;
                ++c[m];
                for (int r = m + 1; r < WIDTH - 1; ++r) c[r] = c[r - 1] + 1;
            }
            radii.resize(combinations.size());
            radiiOf(combinations.data(), static_cast<int>(combinations.size()), radii.data());
            radii.erase(std::remove_if(radii.begin(), radii.end(), [](float R) { return !(R > 0.0f); }), radii.end());
            if (static_cast<int>(radii.size()) >= memory) {
                std::nth_element(radii.begin(), radii.begin() + (memory - 1), radii.end());
                ceilings[x - 1] = std::nextafter(radii[memory - 1], inf);
            }
        }
    }, quiet);
    return ceilings;
}

}  // namespace

AlignedVector<float> circleCeilings(const std::vector<Atom>& atoms, int memory, int threads) {
    return localCeilings<3>(atoms, memory, threads, [&](const std::array<int, 3>* q, int count, float* R) {
        for (int t = 0; t < count; ++t) {
            const analysis::CircleRadius c = analysis::circleRadius(atoms[q[t][0] - 1].coords,
                                                                    atoms[q[t][1] - 1].coords, atoms[q[t][2] - 1].coords);
            R[t] = c.degenerate() ? 0.0f : c.R;
        }
    });
}

std::size_t runTableEntries(int atoms, int blockSize) {
    // At most this many entries (two floats each: 16 MiB); longer chains do without.
    constexpr std::size_t MOSTRUNENTRIES = std::size_t(1) << 21;
    const std::size_t runs = std::size_t(atoms / THIRDRUN + 1),
                      stride = std::size_t((atoms + blockSize - 1) / blockSize + MAXLANES);
    return runs * stride > MOSTRUNENTRIES ? 0 : runs * stride;
}

SpherePruning planSpherePruning(const std::vector<Atom>& atoms, const ChainColumns& chain, const HistogramPlan& plan,
                                int memory, int blockSize, const KernelSet* kernels, int threads) {
    SpherePruning p;
    const int n = static_cast<int>(atoms.size());
    const ChainLimits limits = chainLimits(chain, n);
    if (plan.mode == HistogramPlan::None || n < FEWESTFORPRUNING || n > MOSTFORPRUNING ||
        memory != analysis::MAXMEMORY || !(plan.lastBinFrom > 0.0f) || !limits.certifiable)
        return p;
    p.enabled = true;
    p.chain = limits;
    p.lastBinFrom = plan.lastBinFrom;
    p.ceilingAbove = localCeilings<4>(atoms, memory, threads, [&](const std::array<int, 4>* q, int count, float* R) {
        if (kernels) {  // a batch of lanes at a time: the same radii, several times faster
            QuadrupleLanes lanes{};
            float batchR[MAXLANES];
            std::int32_t degenerate[MAXLANES];
            for (int from = 0; from < count; from += kernels->lanes) {
                const int take = std::min(kernels->lanes, count - from);
                for (int t = 0; t < take; ++t)
                    for (int m = 0; m < 4; ++m) lanes.atom[m][t] = q[from + t][m];
                kernels->sphereRadii(chain, lanes, take, batchR, degenerate);
                for (int t = 0; t < take; ++t) R[from + t] = degenerate[t] ? 0.0f : batchR[t];
            }
            return;
        }
        for (int t = 0; t < count; ++t) {
            const analysis::SphereRadius s = analysis::sphereRadius(atoms[q[t][0] - 1].coords, atoms[q[t][1] - 1].coords,
                                                                    atoms[q[t][2] - 1].coords, atoms[q[t][3] - 1].coords);
            R[t] = s.degenerate ? 0.0f : s.R;
        }
    });
    p.leastCeilingFrom.assign(n + 1, std::numeric_limits<float>::infinity());
    for (int x = n; x >= 1; --x) p.leastCeilingFrom[x - 1] = std::min(p.ceilingAbove[x - 1], p.leastCeilingFrom[x]);
    addBalls(p, chain, n, blockSize);
    if (kernels) addAtomBounds(p, chain, *kernels, threads);
    return p;
}

SpherePruning planOneThreshold(const ChainColumns& chain, int atoms, int blockSize, const KernelSet* kernels,
                               int threads) {
    SpherePruning p;
    p.chain = chainLimits(chain, atoms);
    if (atoms < 4 || atoms > MOSTFORPRUNING || !p.chain.certifiable) return p;
    p.enabled = true;
    p.ceilingAbove.assign(atoms + MAXLANES, 0.0f);
    addBalls(p, chain, atoms, blockSize);
    if (kernels) addAtomBounds(p, chain, *kernels, threads);
    return p;
}

}  // namespace varnholt::engine
