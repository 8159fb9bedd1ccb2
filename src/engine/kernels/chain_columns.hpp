// The chain's coordinates as three columns (x, y, z) for the batch kernels.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

#include "varnholt/chain.hpp"

namespace varnholt::engine {

// The most lanes a set of batch kernels takes (16 floats fill a 512-bit
// register); buffers the kernels read reach this far past the chain.
inline constexpr int MAXLANES = 16;

// Storage that starts on a cache line: a batch of 16 floats at a multiple of
// 16 then never straddles two lines.
template <class T>
struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t LINE{64};
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), LINE)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, LINE); }
    bool operator==(const LineAligned&) const { return true; }
};
template <class T>
using AlignedVector = std::vector<T, LineAligned<T>>;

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
        x_.reserve(atoms.size() + MAXLANES), y_.reserve(atoms.size() + MAXLANES), z_.reserve(atoms.size() + MAXLANES);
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
    AlignedVector<float> x_, y_, z_;
};

}  // namespace varnholt::engine
