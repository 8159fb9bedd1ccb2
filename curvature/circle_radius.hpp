// The radius of the circle through three atoms, from the triangle identity
// 16 Area^2 = 2(a2 b2 + a2 c2 + b2 c2) - (a4 + b4 + c4) and R^2 = a2 b2 c2 / 16 Area^2.
// Every named value is a float, every expression is evaluated in double and
// rounded once; sums run term by term with a float running sum.
#pragma once
#include <cmath>
#include <cstdint>

#include "geometry/mathe.hpp"

namespace curvature {

enum class TripleKind : std::uint8_t {
    Regular,    // a radius
    Collinear,  // the cross product vanished: silent, radius 0.0
    Problem,    // rounding left no positive area: reported on the console, radius 0.0
};

struct CircleRadius {
    float R;
    TripleKind kind;
    float CROSSSQ;  // printed with a Problem triple
    bool degenerate() const { return kind != TripleKind::Regular; }
};

inline float squaredDistance(const geometry::Vector3& a, const geometry::Vector3& b) {
    float sum = 0.0f;
    for (int m = 0; m < 3; ++m) {
        double diff = double(a[m]) - double(b[m]);
        sum = static_cast<float>(double(sum) + diff * diff);
    }
    return sum;
}

inline CircleRadius circleRadius(const geometry::Vector3& Pi, const geometry::Vector3& Pj,
                                 const geometry::Vector3& Pk) {
    geometry::Vector3 U, V;
    for (int m = 0; m < 3; ++m) {
        U[m] = static_cast<float>(double(Pj[m]) - double(Pi[m]));
        V[m] = static_cast<float>(double(Pk[m]) - double(Pi[m]));
    }
    geometry::Vector3 W = geometry::CROSSPRODUCT(U, V);
    float CROSSSQ = 0.0f;
    for (int m = 0; m < 3; ++m) CROSSSQ = static_cast<float>(double(CROSSSQ) + double(W[m]) * double(W[m]));
    if (CROSSSQ == 0.0f) return {0.0f, TripleKind::Collinear, CROSSSQ};

    float D[3] = {squaredDistance(Pi, Pj), squaredDistance(Pi, Pk), squaredDistance(Pj, Pk)};
    float S1 = 0.0f;
    for (int m = 0; m < 3; ++m) S1 = static_cast<float>(double(S1) + double(D[m]) * double(D[m]));
    float S2 = static_cast<float>(2.0 * ((double(D[0]) * D[1] + double(D[0]) * D[2]) + double(D[1]) * D[2]));
    float RADIUSSQUARED;
    double area16 = double(S1) - double(S2);
    if (area16 == 0.0) {
        RADIUSSQUARED = -1.0f;
    } else {
        float PRODUCT = static_cast<float>(1.0 * D[0]);
        PRODUCT = static_cast<float>(double(PRODUCT) * D[1]);
        PRODUCT = static_cast<float>(double(PRODUCT) * D[2]);
        RADIUSSQUARED = static_cast<float>(-(double(PRODUCT) / area16));
    }
    if (RADIUSSQUARED < 0.0f) return {0.0f, TripleKind::Problem, CROSSSQ};
    return {static_cast<float>(std::sqrt(double(RADIUSSQUARED))), TripleKind::Regular, CROSSSQ};
}

}  // namespace curvature
