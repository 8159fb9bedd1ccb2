// DISTANCE: the circle and the sphere analysis of one chain. Both take the
// same ten arguments. THICKNESS = 0.0 selects a first run; any other value a
// statistics run, which also fills HISTOGRAM relative to THICKNESS. Arguments
// FRATIO .. GLOBALCOMBINATION must come in empty: the analysis creates them
// and hands them over.
#pragma once
#include <limits>

#include "curvature/arrays.hpp"
#include "structure/atoms.hpp"

namespace curvature {

// GLOBALRADIUS of an atom that no circle (or sphere) of the analysis reaches,
// because degenerate combinations emptied all its minima: "no radius". It
// never wins the thickness scan, and its combination is all zeros.
inline constexpr float NORADIUS = std::numeric_limits<float>::infinity();

void CIRCLES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS);

void SPHERES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS);

// A ratio to a radius; a missing numerator (0.0) gives 0.0, "no ratio".
inline float ratioOf(float numerator, float denominator) {
    return numerator == 0.0f ? 0.0f : static_cast<float>(double(numerator) / double(denominator));
}

}  // namespace curvature
