// One input file: read it, run the circle stage and, when asked, the sphere
// stage, each with its two analysis runs and its reports.
#pragma once
#include <cstdint>
#include <string>

#include "curvature/arrays.hpp"

namespace driver {

// `entry` is the list entry in hand (its extension gets overwritten while
// the reports are named); HISTOGRAM is the program-wide histogram.
void processFile(std::string& entry, std::int32_t FITOPTION, curvature::Histogram& HISTOGRAM);

// The smallest value, scanning from position 1 and replacing only on a
// strictly smaller one; the largest finite float for an empty array.
float smallestRadius(const curvature::RealArray& GLOBALRADIUS);

}  // namespace driver
