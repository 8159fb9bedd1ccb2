// Why an analysis gives no report: its thickness is no scale for the
// statistics run (no atom has a radius, the thickness is 0, or not a number).
#pragma once
#include <string>

#include "varnholt/analysis.hpp"

namespace common {

// For a result without a histogram: what happened, as the end of a sentence
// ("no atom has a radius (every combination through it is degenerate)").
std::string whyNoThickness(const varnholt::Chain& chain, const varnholt::Result& result);

}  // namespace common
