// The chain's coordinates as three columns (x, y, z) for the batch kernels,
// and the lane width they are built for.
#pragma once
#include <vector>

#include "varnholt/chain.hpp"

namespace varnholt::engine {

// 8 floats fill a 256-bit register. With 16 lanes this compiler spills and
// splits masks into single lanes on AVX2 machines (five times slower there)
// for about 5 % gained on AVX-512.
inline constexpr int RADIUSLANES = 8;

// Coordinates of the chain as three arrays, position p at index p - 1.
struct ChainColumns {
    const float* x;
    const float* y;
    const float* z;
};

// The columns of a chain, padded with RADIUSLANES copies of its last atom,
// so that a kernel may load whole batches of lanes past the chain's end.
class PaddedColumns {
public:
    explicit PaddedColumns(const std::vector<Atom>& atoms) {
        for (const Atom& a : atoms) {
            x_.push_back(a.coords[0]);
            y_.push_back(a.coords[1]);
            z_.push_back(a.coords[2]);
        }
        for (int t = 0; t < RADIUSLANES && !atoms.empty(); ++t)
            x_.push_back(x_.back()), y_.push_back(y_.back()), z_.push_back(z_.back());
    }
    ChainColumns view() const { return {x_.data(), y_.data(), z_.data()}; }

private:
    std::vector<float> x_, y_, z_;
};

}  // namespace varnholt::engine
