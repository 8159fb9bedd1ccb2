// From the per-atom records after a sweep to the values handed back: global
// radius with its combination, and the ratios to the local radius.
#pragma once
#include "curvature/arrays.hpp"
#include "curvature/circle_records.hpp"
#include "curvature/sphere_records.hpp"

namespace curvature {

struct AtomResults {
    RealArray GLOBALRADIUS, FRATIO, GLOBALRATIO;
    CombinationArray GLOBALCOMBINATION;
};

AtomResults circleResults(const CircleRecords& rec);
AtomResults sphereResults(const SphereRecords& rec);

// The index (0-based) of the smallest value that is not 0.0, the lowest index
// among equal ones; -1 when all are 0.0.
template <int N>
int selectSmallest(const float (&v)[N]) {
    int q = -1;
    for (int m = 0; m < N; ++m)
        if (v[m] != 0.0f && (q < 0 || v[m] < v[q])) q = m;
    return q;
}

}  // namespace curvature
