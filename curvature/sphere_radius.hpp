// The radius of the sphere through four atoms: R^2 = -det(SQDIST) / (2 det(Z))
// with Z the bordered (Cayley-Menger) matrix, and det(COPLANAR) = +-6 V as the
// coplanarity check. Floats stored, double evaluated, rounded once.
#pragma once
#include <cmath>

#include "curvature/circle_radius.hpp"
#include "geometry/mathe.hpp"

namespace curvature {

struct SphereRadius {
    float R;
    bool degenerate;  // radius 0.0: no sphere (coplanar, or rounding left no volume)
};

inline SphereRadius sphereRadius(const geometry::Vector3& P1, const geometry::Vector3& P2,
                                 const geometry::Vector3& P3, const geometry::Vector3& P4) {
    const geometry::Vector3* P[4] = {&P1, &P2, &P3, &P4};
    float COPLANAR[4][4];
    for (int s = 0; s < 4; ++s) {
        for (int m = 0; m < 3; ++m) COPLANAR[m][s] = (*P[s])[m];
        COPLANAR[3][s] = 1.0f;
    }
    float SQDIST[4][4];
    for (int r = 0; r < 4; ++r) SQDIST[r][r] = 0.0f;
    static constexpr int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& pr : pairs) {
        float d = squaredDistance(*P[pr[0]], *P[pr[1]]);
        SQDIST[pr[0]][pr[1]] = d;
        SQDIST[pr[1]][pr[0]] = d;
    }
    float Z[5][5];
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 4; ++s) Z[r][s] = SQDIST[r][s];
        Z[r][4] = 1.0f;
        Z[4][r] = 1.0f;
    }
    Z[4][4] = 0.0f;

    float DETSQ = geometry::DETERMINANT(SQDIST);
    float DETZ = geometry::DETERMINANT(Z);
    float RADIUSSQUARED = DETZ == 0.0f ? -1.0f : static_cast<float>(-(double(DETSQ) / (double(DETZ) * 2.0)));
    float DETC = geometry::DETERMINANT(COPLANAR);
    if (RADIUSSQUARED < 0.0f || DETC == 0.0f) return {0.0f, true};
    return {static_cast<float>(std::sqrt(double(RADIUSSQUARED))), false};
}

}  // namespace curvature
