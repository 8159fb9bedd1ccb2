// The reasons a result has no thickness to scale its histogram by.
#include "common/no_report.hpp"

#include <cmath>

namespace common {

std::string whyNoThickness(const varnholt::Chain& chain, const varnholt::Result& r) {
    const bool spheres = r.fit == varnholt::Fit::Spheres;
    if (r.thickness == 0.0f) return "the thickness is 0 (a combination has a radius of exactly 0)";
    // Radii that overflow never enter a minimum, as if every combination
    // were degenerate: only coordinates too large make them.
    if (varnholt::unusableCoordinate(chain, r.fit))
        return std::string("no atom has a radius (the ") + varnholt::singularName(r.fit) +
               " computation overflows 32-bit floats: coordinates of " + (spheres ? "1e4" : "1e6") +
               " Angstrom or more)";
    if (std::isnan(r.thickness)) return "the thickness is not a number";
    if (r.counts.degenerate == r.counts.combinations)
        return "no atom has a radius (every combination through it is degenerate)";
    return "no atom has a radius (degenerate combinations emptied the minima of every atom)";
}

}  // namespace common
