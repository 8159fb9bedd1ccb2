// The quadruples through one atom that follow a given quadruple in sweep
// order: what the repair of a non-local minimum must compute again.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace varnholt::engine {

using Quadruple = std::array<std::int32_t, 4>;

// Calls visit(q) for every non-consecutive quadruple containing atom x that
// comes after `after` in sweep order (all of them when after[0] == 0), in
// sweep order; the consecutive ones too where asked.
void quadruplesThroughAfter(int n, int x, const Quadruple& after, const std::function<void(const Quadruple&)>& visit,
                            bool consecutiveToo = false);

// How many quadruples quadruplesThroughAfter would visit (consecutive ones included).
std::int64_t countThroughAfter(int n, int x, const Quadruple& after);

}  // namespace varnholt::engine
