// The console lines of an analysis: the statistics run's announcement and the problem triples.
#pragma once
#include <vector>

#include "varnholt/analysis.hpp"

namespace dialogue {

// " Second run. Statistics running..." and two empty lines.
void statisticsPreamble();
// The three lines of each triple whose rounded area came out zero or negative.
void problemTriples(const std::vector<varnholt::ProblemTriple>& problems);

}  // namespace dialogue
