// Chains built to break shortcuts in the sweeps: exact degeneracy, ties,
// near-degeneracy at the 0.001 A level, atoms far from the origin.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "varnholt/chain.hpp"

namespace adversarial {

// Coordinates as the reader gives them: three decimals.
inline float milli(double v) { return static_cast<float>(std::round(v * 1000.0) / 1000.0); }

inline varnholt::Chain fromPoints(const std::vector<std::array<double, 3>>& pts) {
    varnholt::Chain chain;
    int residue = 1;
    for (const auto& p : pts) chain.atoms.push_back({residue++, {milli(p[0]), milli(p[1]), milli(p[2])}, 'G'});
    return chain;
}

// A deterministic self-avoiding-ish random walk of 3.8 A steps.
inline std::vector<std::array<double, 3>> walk(int n, std::uint32_t seed, double step = 3.8) {
    std::vector<std::array<double, 3>> pts{{0, 0, 0}};
    std::uint32_t s = seed;
    auto rnd = [&s] {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1u << 24);
    };
    while (static_cast<int>(pts.size()) < n) {
        double u = 2 * rnd() - 1, phi = 2 * M_PI * rnd(), r = std::sqrt(1 - u * u);
        const auto& p = pts.back();
        pts.push_back({p[0] + step * r * std::cos(phi), p[1] + step * r * std::sin(phi), p[2] + step * u});
    }
    return pts;
}

// Named chains, each a few dozen atoms so the plain sweep stays quick.
inline std::vector<std::pair<std::string, varnholt::Chain>> chains() {
    std::vector<std::pair<std::string, varnholt::Chain>> out;
    out.emplace_back("random walk", fromPoints(walk(34, 7)));

    // A walk on a cubic lattice: exactly coplanar and collinear combinations
    // and many exactly equal radii, spread over every piece of the sweep.
    std::vector<std::array<double, 3>> lattice{{0, 0, 0}};
    const int moves[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int k = 0; k < 43; ++k) {
        const int* m = moves[(k * 7 + k / 3) % 6];
        const auto& p = lattice.back();
        lattice.push_back({p[0] + 3.8 * m[0], p[1] + 3.8 * m[1], p[2] + 3.8 * m[2]});
    }
    out.emplace_back("lattice walk", fromPoints(lattice));

    // Straight and flat stretches inside a walk, and a repeated atom.
    auto pts = walk(30, 11);
    for (int k = 8; k < 14; ++k) pts[k] = {pts[7][0] + 3.8 * (k - 7), pts[7][1], pts[7][2]};
    for (int k = 18; k < 24; ++k) pts[k][2] = pts[17][2];
    pts[26] = pts[25];
    out.emplace_back("straight, flat and repeated", fromPoints(pts));

    // Near-collinear and near-coplanar at the 0.001 A level, and far from
    // the origin, where rounding decides degeneracy.
    std::vector<std::array<double, 3>> near;
    for (int k = 0; k < 30; ++k)
        near.push_back({9990.0 + 0.3 * k, 9990.0 + 0.001 * (k % 3), 9990.0 + 0.001 * ((k * k) % 5)});
    out.emplace_back("near-degenerate far out", fromPoints(near));

    // Triples whose rounded area vanishes: the console problem lines.
    std::vector<std::array<double, 3>> problems;
    for (int k = 0; k < 16; ++k) problems.push_back({100.0 * k, 0.001 * (k % 2), 0.001 * (k % 4 == 3)});
    out.emplace_back("problem triples", fromPoints(problems));

    // Every combination degenerate: no atom has a radius.
    std::vector<std::array<double, 3>> line;
    for (int k = 0; k < 12; ++k) line.push_back({3.8 * k, 0, 0});
    out.emplace_back("straight line", fromPoints(line));

    // Long enough for the sphere engine to skip quadruples: a compact walk,
    // the same translated close to 9999.999, and one with far-apart atoms
    // exactly or almost (0.001 A) in a plane.
    auto compact = walk(46, 21, 3.8);
    out.emplace_back("compact walk", fromPoints(compact));
    auto translated = compact;
    for (auto& p : translated) p = {p[0] + 9960.0, p[1] + 9960.0, p[2] + 9960.0};
    out.emplace_back("compact walk far out", fromPoints(translated));
    auto planar = compact;
    for (int k = 0; k < 46; k += 5) planar[k][2] = 0.001 * (k % 2);
    out.emplace_back("compact walk with a plane of atoms", fromPoints(planar));

    // Four pieces of eleven atoms of a long random walk, whose middle atoms
    // (6, 17, 28 and 39 here) are a quadruple that is not degenerate but
    // whose radius the computation finds to be zero (its det SQDIST cancels
    // exactly): memory lists that follow the plain rules for a zero.
    out.emplace_back("a zero radius", fromPoints({
        {-91.605, -38.330, 68.083}, {-91.213, -41.710, 69.774}, {-87.665, -41.487, 68.430},
        {-86.561, -39.542, 71.502}, {-88.746, -41.860, 73.574}, {-89.260, -45.352, 74.982},
        {-87.597, -48.766, 74.839}, {-87.885, -50.668, 78.116}, {-84.930, -53.003, 77.606},
        {-82.717, -53.262, 74.528}, {-81.328, -56.786, 74.224}, {-44.677, -81.276, 1.604},
        {-43.997, -81.174, 5.341}, {-44.201, -77.718, 6.907}, {-42.403, -77.958, 10.246},
        {-41.835, -81.711, 10.433}, {-43.825, -83.729, 12.964}, {-45.040, -87.248, 12.203},
        {-48.284, -87.492, 10.239}, {-47.370, -85.643, 7.048}, {-46.221, -88.978, 5.634},
        {-48.318, -91.066, 3.250}, {39.238, -63.560, 62.955}, {39.854, -66.365, 65.444},
        {39.506, -64.993, 68.971}, {36.389, -67.010, 69.779}, {35.795, -66.034, 73.403},
        {32.439, -67.609, 74.239}, {28.907, -66.261, 74.624}, {26.967, -69.525, 74.779},
        {26.102, -69.615, 71.080}, {22.604, -70.356, 72.367}, {18.849, -70.409, 71.785},
        {-77.959, -73.354, 39.132}, {-77.180, -71.183, 36.112}, {-78.149, -72.284, 32.607},
        {-77.969, -68.785, 31.137}, {-80.820, -66.277, 30.977}, {-80.940, -66.437, 34.772},
        {-81.383, -63.054, 36.445}, {-79.853, -64.646, 39.538}, {-77.778, -62.517, 41.904},
        {-74.900, -62.985, 39.467}, {-73.719, -61.189, 36.333},
    }));

    // Squared distances overflow: radii that are not numbers.
    auto huge = fromPoints(walk(14, 3));
    huge.atoms[6].coords = {3.0e19f, 3.0e19f, 1.0f};
    out.emplace_back("overflowing coordinates", huge);
    return out;
}

}  // namespace adversarial
