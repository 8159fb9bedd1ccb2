// Sphere radii of quadruples given one at a time, computed a batch of the
// kernel set's lanes at a time and handed on in the order given.
#pragma once
#include <cstdint>

#include "engine/kernel_set.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/pruning/quadruples_through.hpp"

namespace varnholt::engine {

// take(q, R, degenerate) for each quadruple added, once its batch is full or
// flushed; when take returns false the rest of its batch is dropped and add
// or flush returns false.
template <class Take>
class QuadrupleBatches {
public:
    QuadrupleBatches(const ChainColumns& chain, const KernelSet& kernels, Take& take)
        : chain_(chain), kernels_(kernels), take_(take) {}

    bool add(const Quadruple& q) {
        for (int m = 0; m < 4; ++m) batch_.atom[m][count_] = q[m];
        return ++count_ < kernels_.lanes || flush();
    }
    bool flush() {
        if (count_ == 0) return true;
        float R[MAXLANES];
        std::int32_t degenerate[MAXLANES];
        kernels_.sphereRadii(chain_, batch_, count_, R, degenerate);
        const int count = count_;
        count_ = 0;
        for (int t = 0; t < count; ++t) {
            const Quadruple q = {batch_.atom[0][t], batch_.atom[1][t], batch_.atom[2][t], batch_.atom[3][t]};
            if (!take_(q, R[t], degenerate[t] != 0)) return false;
        }
        return true;
    }

private:
    const ChainColumns chain_;
    const KernelSet& kernels_;
    Take& take_;
    QuadrupleLanes batch_{};
    int count_ = 0;
};

}  // namespace varnholt::engine
