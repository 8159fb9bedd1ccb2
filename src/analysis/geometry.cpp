// The determinant of any extent, with its work arrays on the heap.
#include "analysis/geometry.hpp"

#include <cassert>

namespace varnholt::analysis {

float determinant(const std::vector<float>& rowMajor, int n) {
    assert(static_cast<int>(rowMajor.size()) >= n * n);
    if (n == 0) return 1.0f;
    std::vector<float> W(static_cast<std::size_t>(n) * n), S(static_cast<std::size_t>(n));
    std::vector<int> P(static_cast<std::size_t>(n));
    return determinantWith(n, rowMajor.data(), n, W.data(), P.data(), S.data());
}

}  // namespace varnholt::analysis
