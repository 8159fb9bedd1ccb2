// The per-atom results of both analyses and the thickness scan.
#include "analysis/atom_results.hpp"

#include <limits>

#include "varnholt/analysis.hpp"

namespace varnholt::analysis {

// For each atom, selectSmallest chooses among the consecutive, separated and mixed minima. The
// combination is then built from consecutiveStart or copied from the chosen triple.
AtomResults circleResults(const CircleRecords& rec) {
    const int n = rec.natoms;
    AtomResults out;
    out.globalRadius.assign(n, 0.0f);
    out.globalCombination.assign(std::size_t(n) * 3, 0);
    std::vector<float> nonlocalMin(n, 0.0f);
    for (int a = 0; a < n; ++a) {
        const float v[3] = {rec.consecutiveMin[a], rec.separatedMin[a], rec.mixedMin[a]};
        std::int32_t* comb = &out.globalCombination[std::size_t(a) * 3];
        const int q = selectSmallest(v);
        switch (q) {
            case 0:
                // A consecutive triple is consecutiveStart, +1 and +2.
                for (int c = 0; c < 3; ++c) comb[c] = rec.consecutiveStart[a] + c;
                break;
            case 1:
                for (int c = 0; c < 3; ++c) comb[c] = rec.separatedCombination[a * 3 + c];
                break;
            case 2:
                for (int c = 0; c < 3; ++c) comb[c] = rec.mixedCombination[a * 3 + c];
                break;
            default: break;
        }
        // When selectSmallest returns a negative index, the combination stays at zeros and the
        // radius is NORADIUS.
        out.globalRadius[a] = q < 0 ? NORADIUS : v[q];
        // The consecutive minimum is left out: its slot holds 0.0f instead of consecutiveMin.
        const float nonlocal[3] = {0.0f, rec.separatedMin[a], rec.mixedMin[a]};
        int q2 = selectSmallest(nonlocal);
        nonlocalMin[a] = q2 < 0 ? 0.0f : nonlocal[q2];
    }
    out.fRatio.assign(n, 0.0f);
    out.globalRatio.assign(n, 0.0f);
    // Ratios are computed only for 0-based atoms 1 to n-2, so the first and last atoms keep 0.
    for (int a = 1; a < n - 1; ++a) {
        out.fRatio[a] = ratioOf(nonlocalMin[a], rec.localRadius[a]);
        out.globalRatio[a] = ratioOf(out.globalRadius[a], rec.localRadius[a]);
    }
    return out;
}

AtomResults sphereResults(const SphereRecords& rec) {
    const int n = rec.natoms;
    AtomResults out;
    out.globalRadius.assign(n, 0.0f);
    out.globalCombination.assign(std::size_t(n) * 4, 0);
    for (int a = 0; a < n; ++a) {
        const float v[2] = {rec.localRadius[a], rec.nonlocalMin[a]};
        int q = selectSmallest(v);
        std::int32_t* comb = &out.globalCombination[std::size_t(a) * 4];
        if (q == 0) {
            // The consecutive quadruple starting just before the atom, whichever
            // of its two consecutive quadruples gave the radius.
            for (int c = 0; c < 4; ++c) comb[c] = a + c;  // positions (a+1)-1 .. (a+1)+2
        } else if (q == 1) {
            for (int c = 0; c < 4; ++c) comb[c] = rec.nonlocalCombination[std::size_t(a) * 4 + c];
        }
        out.globalRadius[a] = q < 0 ? NORADIUS : v[q];
    }
    out.fRatio.assign(n, 0.0f);
    out.globalRatio.assign(n, 0.0f);
    // For spheres the first atom and the last two keep a ratio of 0.
    for (int a = 1; a < n - 2; ++a) {
        out.fRatio[a] = ratioOf(rec.nonlocalMin[a], rec.localRadius[a]);
        out.globalRatio[a] = ratioOf(out.globalRadius[a], rec.localRadius[a]);
    }
    return out;
}

float smallestRadius(const std::vector<float>& globalRadius) {
    // An empty array gives the largest float.
    if (globalRadius.empty()) return std::numeric_limits<float>::max();
    float smallest = globalRadius[0];
    for (std::size_t a = 1; a < globalRadius.size(); ++a)
        if (globalRadius[a] < smallest) smallest = globalRadius[a];
    return smallest;
}

int thicknessAtom(const std::vector<float>& globalRadius) {
    // Returns the 1-based position of the first smallest radius, the same rule the report writer
    // uses.
    int best = 1;
    for (int a = 2; a <= static_cast<int>(globalRadius.size()); ++a)
        if (globalRadius[a - 1] < globalRadius[best - 1]) best = a;
    return best;
}

}  // namespace varnholt::analysis
