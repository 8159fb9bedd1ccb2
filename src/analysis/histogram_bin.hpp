// The bin of a radius relative to the thickness: bin b holds the radii from
// thickness * (1 + (b-1)/100) up to thickness * (1 + b/100); bin 200 also
// holds everything larger. A radius below the thickness (possible when
// degenerate combinations emptied minima) counts in bin 1; a radius that is
// not a number counts in bin 200, so the bins always add up to the count of
// radii and nothing is written outside them.
#pragma once
#include <cmath>

namespace varnholt::analysis {

inline int histogramBin(float R, float thickness) {
    double q = (double(R) / double(thickness) - 1.0) * 100.0;
    if (!(q < 199.0)) return 200;
    if (q < 0.0) return 1;
    return static_cast<int>(std::floor(q)) + 1;
}

}  // namespace varnholt::analysis
