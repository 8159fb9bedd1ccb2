// The bin of a radius relative to the thickness: bin b holds the radii from
// thickness * (1 + (b-1)/100) up to thickness * (1 + b/100); bin 200 also
// holds everything larger. A radius below the thickness (possible when
// degenerate combinations emptied minima) counts in bin 1; a radius that is
// not a number counts in bin 200, so the bins always add up to the count of
// radii and nothing is written outside them.
#pragma once

namespace varnholt::analysis {

inline int histogramBin(float R, float thickness) {
    double q = (double(R) / double(thickness) - 1.0) * 100.0;
    if (!(q < 199.0)) return 200;
    if (q < 0.0) return 1;
    // 0 <= q < 199: truncation is the floor, without floor's cost (most
    // x86-64 builds have no instruction for it).
    return static_cast<int>(q) + 1;
}

}  // namespace varnholt::analysis
