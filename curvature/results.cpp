/*
 * Turns the per-atom records left after a sweep into the returned results. For circles, an atom's
 * global radius is the smallest nonzero of its consecutive, separated and mixed minima. For
 * spheres, it is the smaller nonzero of its local and non-local radii. Each radius comes with the
 * combination that gave it. The ratios then divide a smallest radius by the atom's local radius,
 * for interior atoms only.
 */
#include "curvature/results.hpp"

#include "curvature/distance.hpp"

namespace curvature {

AtomResults circleResults(const CircleRecords& rec) {
    const int n = rec.natoms;
    AtomResults out;
    out.GLOBALRADIUS.assign(n, 0.0f);
    out.GLOBALCOMBINATION.assign(static_cast<std::size_t>(n) * 3, 0);
    RealArray NONLOCALMIN(n, 0.0f);
    for (int a = 0; a < n; ++a) {
        const float v[3] = {rec.consMin[a], rec.sepMin[a], rec.mixMin[a]};
        std::int32_t* comb = &out.GLOBALCOMBINATION[static_cast<std::size_t>(a) * 3];
        // selectSmallest ignores 0.0 (an empty record) and keeps the lowest index on a tie, so
        // consecutive beats separated and separated beats mixed: {0.0, 5.2, 5.2} gives q = 1.
        const int q = selectSmallest(v);
        switch (q) {
            case 0:
                // Only the start is recorded for the consecutive minimum; the triple is s, s+1,
                // s+2.
                for (int c = 0; c < 3; ++c) comb[c] = rec.consStart[a] + c;
                break;
            case 1:
                for (int c = 0; c < 3; ++c) comb[c] = rec.sepComb[a * 3 + c];
                break;
            case 2:
                for (int c = 0; c < 3; ++c) comb[c] = rec.mixComb[a * 3 + c];
                break;
            default: break;
        }
        // q is -1 only when all three records are empty: the radius is NORADIUS and the
        // combination keeps its zeros.
        out.GLOBALRADIUS[a] = q < 0 ? NORADIUS : v[q];
        // The 0.0 in slot 0 takes the consecutive minimum out of the choice; NONLOCALMIN stays 0.0
        // when both the separated and mixed minima are empty.
        const float nonlocal[3] = {0.0f, rec.sepMin[a], rec.mixMin[a]};
        int q2 = selectSmallest(nonlocal);
        NONLOCALMIN[a] = q2 < 0 ? 0.0f : nonlocal[q2];
    }
    out.FRATIO.assign(n, 0.0f);
    out.GLOBALRATIO.assign(n, 0.0f);
    // The first and last atoms keep ratios of 0.0.
    for (int a = 1; a < n - 1; ++a) {
        out.FRATIO[a] = ratioOf(NONLOCALMIN[a], rec.local[a]);
        out.GLOBALRATIO[a] = ratioOf(out.GLOBALRADIUS[a], rec.local[a]);
    }
    return out;
}

AtomResults sphereResults(const SphereRecords& rec) {
    const int n = rec.natoms;
    AtomResults out;
    out.GLOBALRADIUS.assign(n, 0.0f);
    out.GLOBALCOMBINATION.assign(static_cast<std::size_t>(n) * 4, 0);
    for (int a = 0; a < n; ++a) {
        const float v[2] = {rec.local[a], rec.nonlocalMin[a]};
        // On a tie between the local and non-local radius, the local one (index 0) wins.
        int q = selectSmallest(v);
        std::int32_t* comb = &out.GLOBALCOMBINATION[static_cast<std::size_t>(a) * 4];
        if (q == 0) {
            // The consecutive quadruple starting just before the atom, whichever
            // of its two consecutive quadruples gave the radius.
            for (int c = 0; c < 4; ++c) comb[c] = a + c;  // positions (a+1)-1 .. (a+1)+2
        } else if (q == 1) {
            for (int c = 0; c < 4; ++c) comb[c] = rec.nonlocalComb[static_cast<std::size_t>(a) * 4 + c];
        }
        out.GLOBALRADIUS[a] = q < 0 ? NORADIUS : v[q];
    }
    out.FRATIO.assign(n, 0.0f);
    out.GLOBALRATIO.assign(n, 0.0f);
    // For spheres, atom 0 and the last two atoms keep ratios of 0.0.
    for (int a = 1; a < n - 2; ++a) {
        out.FRATIO[a] = ratioOf(rec.nonlocalMin[a], rec.local[a]);
        out.GLOBALRATIO[a] = ratioOf(out.GLOBALRADIUS[a], rec.local[a]);
    }
    return out;
}

}  // namespace curvature
