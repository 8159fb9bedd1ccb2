// The plain sweeps: every combination in lexicographic order, one radius and
// one records update each, exactly as the analysis is defined. Faster engines
// are tested against these.
#pragma once
#include "curvature/arrays.hpp"
#include "curvature/circle_records.hpp"
#include "curvature/sphere_records.hpp"
#include "structure/atoms.hpp"

namespace curvature {

// `histogram` is null in a first run.
void circleSweepReference(const structure::AtomTable& atoms, CircleRecords& rec, Histogram* histogram,
                          float THICKNESS);
void sphereSweepReference(const structure::AtomTable& atoms, SphereRecords& rec, Histogram* histogram,
                          float THICKNESS);

}  // namespace curvature
