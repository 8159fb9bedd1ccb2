// The chain's coordinates as three columns (x, y, z) for the batch kernels.
#pragma once
#include <vector>

#include "varnholt/chain.hpp"

namespace varnholt::engine {

// The most lanes a set of batch kernels takes (16 floats fill a 512-bit
// register); buffers the kernels read reach this far past the chain.
inline constexpr int MAXLANES = 16;

// Coordinates of the chain as three arrays, position p at index p - 1.
struct ChainColumns {
    const float* x;
    const float* y;
    const float* z;
};

// The columns of a chain, padded with MAXLANES copies of its last atom,
// so that a kernel may load whole batches of lanes past the chain's end.
class PaddedColumns {
public:
    explicit PaddedColumns(const std::vector<Atom>& atoms) {
        for (const Atom& a : atoms) {
            x_.push_back(a.coords[0]);
            y_.push_back(a.coords[1]);
            z_.push_back(a.coords[2]);
        }
        for (int t = 0; t < MAXLANES && !atoms.empty(); ++t)
            x_.push_back(x_.back()), y_.push_back(y_.back()), z_.push_back(z_.back());
    }
    ChainColumns view() const { return {x_.data(), y_.data(), z_.data()}; }

private:
    std::vector<float> x_, y_, z_;
};

}  // namespace varnholt::engine
