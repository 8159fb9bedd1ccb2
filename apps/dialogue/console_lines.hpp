// The console lines of an analysis: the statistics run's announcement and the problem triples.
#pragma once
#include <vector>

#include "varnholt/analysis.hpp"

namespace dialogue {

// " Second run. Statistics running..." and two empty lines.
void statisticsPreamble();
// The three lines of each triple whose rounded area came out zero or
// negative, in sweep order: those the result kept, or, where it could not
// keep them all, every one computed again (Cancelled on an interrupt).
void problemTriples(const varnholt::Chain& chain, const varnholt::Result& result);

}  // namespace dialogue
