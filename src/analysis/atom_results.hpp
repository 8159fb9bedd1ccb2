// From the per-atom records after a sweep to the values handed back: global
// radius with its combination, the ratios to the local radius, and the
// thickness of the chain.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/circle_records.hpp"
#include "analysis/sphere_records.hpp"

namespace varnholt::analysis {

struct AtomResults {
    std::vector<float> globalRadius, fRatio, globalRatio;
    std::vector<std::int32_t> globalCombination;
};

AtomResults circleResults(const CircleRecords& rec);
AtomResults sphereResults(const SphereRecords& rec);

// A ratio to a radius; a missing numerator (0.0) gives 0.0, "no ratio".
inline float ratioOf(float numerator, float denominator) {
    return numerator == 0.0f ? 0.0f : static_cast<float>(double(numerator) / double(denominator));
}

// The index (0-based) of the smallest value that is not 0.0, the lowest index
// among equal ones; -1 when all are 0.0.
template <int N>
int selectSmallest(const float (&v)[N]) {
    int q = -1;
    for (int m = 0; m < N; ++m)
        if (v[m] != 0.0f && (q < 0 || v[m] < v[q])) q = m;
    return q;
}

// The thickness: the first value, then scanning on, replaced only by a
// strictly smaller one; the largest finite float for no atoms.
float smallestRadius(const std::vector<float>& globalRadius);

// The position of the first atom with the smallest global radius.
int thicknessAtom(const std::vector<float>& globalRadius);

}  // namespace varnholt::analysis
