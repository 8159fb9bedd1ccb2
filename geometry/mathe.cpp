/*
 * Computes the determinant of an n by n row-major matrix, giving determinantWith freshly sized
 * scratch buffers; n = 0 gives 1.0, the empty product.
 */
#include "geometry/mathe.hpp"

#include <cassert>

namespace geometry {

float DETERMINANT(const std::vector<float>& rowMajor, int n) {
    assert(static_cast<int>(rowMajor.size()) >= n * n);
    if (n == 0) return 1.0f;
    std::vector<float> W(static_cast<std::size_t>(n) * n), S(static_cast<std::size_t>(n));
    std::vector<int> P(static_cast<std::size_t>(n));
    return determinantWith(n, rowMajor.data(), n, W.data(), P.data(), S.data());
}

}  // namespace geometry
