// The limits within which a chain's quadruples can be certified at all.
#include <algorithm>
#include <cmath>

#include "engine/pruning/certificates.hpp"

namespace varnholt::engine {

namespace {
constexpr float u = 0x1p-24f;
}  // namespace

ChainLimits chainLimits(const ChainColumns& chain, int count) {
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0}, largest[3] = {0, 0, 0};
    const float* axis[3] = {chain.x, chain.y, chain.z};
    for (int m = 0; m < 3; ++m)
        for (int p = 0; p < count; ++p) {
            const double v = axis[m][p];
            if (p == 0 || v < low[m]) low[m] = v;
            if (p == 0 || v > high[m]) high[m] = v;
            largest[m] = std::max(largest[m], std::fabs(v));
        }
    double box = 0;  // the bounding box's squared diagonal bounds every squared distance
    for (int m = 0; m < 3; ++m) box += (high[m] - low[m]) * (high[m] - low[m]);
    ChainLimits limits;
    limits.certifiable = count > 0 && box < 0.99e8 && std::max({largest[0], largest[1], largest[2]}) < 1e6;
    limits.coplanarScale = float(largest[0] * largest[1] * largest[2]) * (1 + 4 * u);
    limits.coordinateSum = float(largest[0] + largest[1] + largest[2]) * (1 + 4 * u);
    limits.diagonal = float(std::sqrt(box)) * (1 + 4 * u);
    return limits;
}

}  // namespace varnholt::engine
