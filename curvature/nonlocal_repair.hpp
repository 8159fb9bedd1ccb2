// Recomputing an atom's non-local minimum over the quadruples that follow the
// last degenerate one through it, for atoms where a pruned sweep skipped
// quadruples that might have set it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "structure/atoms.hpp"

namespace curvature {

using Quadruple = std::array<std::int32_t, 4>;

// Calls visit(q) for every non-consecutive quadruple containing atom x that
// comes after `after` in sweep order (all of them when after[0] == 0), in
// sweep order.
void quadruplesThroughAfter(int n, int x, const Quadruple& after, const std::function<void(const Quadruple&)>& visit);

// How many quadruples quadruplesThroughAfter would visit (consecutive ones included).
std::int64_t countThroughAfter(int n, int x, const Quadruple& after);

}  // namespace curvature
