// The triple and quadruple sweeps in the order the analysis is defined.
#include "analysis/plain_sweeps.hpp"

#include "analysis/circle_radius.hpp"
#include "analysis/histogram_bin.hpp"
#include "analysis/sphere_radius.hpp"

namespace varnholt::analysis {

// Atoms are numbered from 1, as the records expect. Every triple is offered to the records,
// degenerate ones included, but only regular radii reach the histogram.
void circleSweepPlain(const std::vector<Atom>& atoms, CircleRecords& rec, Histogram* histogram, float thickness,
                      SweepLog& log, const RowDone& rowDone) {
    const int n = static_cast<int>(atoms.size());
    for (int i = 1; i <= n - 2; ++i)
        for (int j = i + 1; j <= n - 1; ++j) {
            for (int k = j + 1; k <= n; ++k) {
                CircleRadius c = circleRadius(atoms[i - 1].coords, atoms[j - 1].coords, atoms[k - 1].coords);
                // Only Problem triples go to the log. Collinear ones are silent, though both kinds
                // count as degenerate.
                if (c.kind == TripleKind::Problem) log.problems.add({i, j, k, c.crossSquared});
                if (c.degenerate())
                    ++log.degenerate;
                else if (histogram)
                    ++(*histogram)[histogramBin(c.R, thickness) - 1];
                // Triples are offered in lexicographic order, which settles ties in the records.
                rec.offer(i, j, k, c.R, c.degenerate());
            }
            // Row (i, j) holds the triples with k from j+1 to n, which is n - j of them (n = 10, j
            // = 4 gives 6).
            rowDone(n - j);
        }
}

// Radii are recomputed without touching any records, so the problem triples come out in the same
// order that circleSweepPlain logs them.
void problemTriplesInOrder(const std::vector<Atom>& atoms, const std::function<void(const ProblemTriple&)>& visit) {
    const int n = static_cast<int>(atoms.size());
    for (int i = 1; i <= n - 2; ++i)
        for (int j = i + 1; j <= n - 1; ++j)
            for (int k = j + 1; k <= n; ++k) {
                const CircleRadius c = circleRadius(atoms[i - 1].coords, atoms[j - 1].coords, atoms[k - 1].coords);
                if (c.kind == TripleKind::Problem) visit({i, j, k, c.crossSquared});
            }
}

void sphereSweepPlain(const std::vector<Atom>& atoms, SphereRecords& rec, Histogram* histogram, float thickness,
                      SweepLog& log, const RowDone& rowDone) {
    const int n = static_cast<int>(atoms.size());
    for (int i = 1; i <= n - 3; ++i)
        for (int j = i + 1; j <= n - 2; ++j) {
            for (int k = j + 1; k <= n - 1; ++k)
                for (int l = k + 1; l <= n; ++l) {
                    SphereRadius s = sphereRadius(atoms[i - 1].coords, atoms[j - 1].coords, atoms[k - 1].coords,
                                                  atoms[l - 1].coords);
                    // A degenerate sphere has no problem kind, so it is only counted.
                    if (s.degenerate)
                        ++log.degenerate;
                    else if (histogram)
                        ++(*histogram)[histogramBin(s.R, thickness) - 1];
                    rec.offer(i, j, k, l, s.R, s.degenerate);
                }
            // Row (i, j) holds C(n-j, 2) quadruples (n = 10, j = 4 gives 6*5/2 = 15). The 64-bit
            // cast comes before the product.
            rowDone(std::int64_t(n - j) * (n - j - 1) / 2);
        }
}

}  // namespace varnholt::analysis
