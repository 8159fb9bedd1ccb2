// The console lines the analyses write themselves.
#pragma once
#include <cstdint>

namespace curvature {

// " Second run. Statistics running..." and two empty lines.
void statisticsPreamble();
// The three lines of a triple whose rounded area came out zero or negative.
void problemTriple(std::int32_t i, std::int32_t j, std::int32_t k, float CROSSSQ);

}  // namespace curvature
