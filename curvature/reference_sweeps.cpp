/*
 * Visits every triple (circles) or quadruple (spheres) of 1-based atom positions in lexicographic
 * order, computes each radius, counts non-degenerate ones in the histogram when one is given, and
 * offers every combination to the records, degenerate ones included.
 */
#include "curvature/reference_sweeps.hpp"

#include "curvature/circle_radius.hpp"
#include "curvature/console_lines.hpp"
#include "curvature/histogram_bin.hpp"
#include "curvature/sphere_radius.hpp"

namespace curvature {

void circleSweepReference(const structure::AtomTable& atoms, CircleRecords& rec, Histogram* histogram,
                          float THICKNESS) {
    const int n = static_cast<int>(atoms.size());
    // With n below 3 no triple is visited; n = 4 gives (1,2,3), (1,2,4), (1,3,4), (2,3,4).
    for (int i = 1; i <= n - 2; ++i)
        for (int j = i + 1; j <= n - 1; ++j)
            for (int k = j + 1; k <= n; ++k) {
                // Positions are 1-based, the atom table 0-based.
                CircleRadius c = circleRadius(atoms[i - 1].COORDS, atoms[j - 1].COORDS, atoms[k - 1].COORDS);
                if (c.kind == TripleKind::Problem) problemTriple(i, j, k, c.CROSSSQ);
                // histogramBin returns a 1-based bin.
                if (!c.degenerate() && histogram) ++(*histogram)[histogramBin(c.R, THICKNESS) - 1];
                rec.offer(i, j, k, c.R, c.degenerate());
            }
}

void sphereSweepReference(const structure::AtomTable& atoms, SphereRecords& rec, Histogram* histogram,
                          float THICKNESS) {
    const int n = static_cast<int>(atoms.size());
    // With n below 4 no quadruple is visited.
    for (int i = 1; i <= n - 3; ++i)
        for (int j = i + 1; j <= n - 2; ++j)
            for (int k = j + 1; k <= n - 1; ++k)
                for (int l = k + 1; l <= n; ++l) {
                    SphereRadius s = sphereRadius(atoms[i - 1].COORDS, atoms[j - 1].COORDS, atoms[k - 1].COORDS,
                                                  atoms[l - 1].COORDS);
                    if (!s.degenerate && histogram) ++(*histogram)[histogramBin(s.R, THICKNESS) - 1];
                    rec.offer(i, j, k, l, s.R, s.degenerate);
                }
}

}  // namespace curvature
