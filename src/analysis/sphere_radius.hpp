// The radius of the sphere through four atoms: R^2 = -det(SQDIST) / (2 det(Z))
// with Z the bordered (Cayley-Menger) matrix, and det(COPLANAR) = +-6 V as the
// coplanarity check. Floats stored, double evaluated, rounded once.
#pragma once
#include <cmath>

#include "analysis/circle_radius.hpp"  // for squaredDistance
#include "analysis/geometry.hpp"

namespace varnholt::analysis {

struct SphereRadius {
    float R;
    bool degenerate;  // radius 0.0: no sphere (coplanar, or rounding left no volume)
};

inline SphereRadius sphereRadius(const Vector3& P1, const Vector3& P2, const Vector3& P3, const Vector3& P4) {
    const Vector3* P[4] = {&P1, &P2, &P3, &P4};
    float coplanar[4][4];
    for (int s = 0; s < 4; ++s) {
        for (int m = 0; m < 3; ++m) coplanar[m][s] = (*P[s])[m];
        coplanar[3][s] = 1.0f;
    }
    float sqdist[4][4];
    for (int r = 0; r < 4; ++r) sqdist[r][r] = 0.0f;
    static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& pr : pairs) {
        float d = squaredDistance(*P[pr[0]], *P[pr[1]]);
        sqdist[pr[0]][pr[1]] = d;
        sqdist[pr[1]][pr[0]] = d;
    }
    float Z[5][5];
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 4; ++s) Z[r][s] = sqdist[r][s];
        Z[r][4] = 1.0f;
        Z[4][r] = 1.0f;
    }
    Z[4][4] = 0.0f;

    float detSquared = determinant(sqdist);
    float detZ = determinant(Z);
    float radiusSquared = detZ == 0.0f ? -1.0f : static_cast<float>(-(double(detSquared) / (double(detZ) * 2.0)));
    float detCoplanar = determinant(coplanar);
    if (radiusSquared < 0.0f || detCoplanar == 0.0f) return {0.0f, true};
    return {static_cast<float>(std::sqrt(double(radiusSquared))), false};
}

}  // namespace varnholt::analysis
