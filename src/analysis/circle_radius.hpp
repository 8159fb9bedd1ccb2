// The radius of the circle through three atoms, from the triangle identity
// 16 Area^2 = 2(a2 b2 + a2 c2 + b2 c2) - (a4 + b4 + c4) and R^2 = a2 b2 c2 / 16 Area^2.
// Every named value is a float, every expression is evaluated in double and
// rounded once; sums run term by term with a float running sum.
#pragma once
#include <cmath>
#include <cstdint>

#include "analysis/geometry.hpp"

namespace varnholt::analysis {

enum class TripleKind : std::uint8_t {
    Regular,    // a radius
    Collinear,  // the cross product vanished: silent, radius 0.0
    Problem,    // rounding left no positive area: named on the console, radius 0.0
};

struct CircleRadius {
    float R;
    TripleKind kind;
    float crossSquared;  // named with a Problem triple
    bool degenerate() const { return kind != TripleKind::Regular; }
};

inline float squaredDistance(const Vector3& a, const Vector3& b) {
    float sum = 0.0f;
    for (int m = 0; m < 3; ++m) {
        double diff = double(a[m]) - double(b[m]);
        sum = static_cast<float>(double(sum) + diff * diff);
    }
    return sum;
}

inline CircleRadius circleRadius(const Vector3& Pi, const Vector3& Pj, const Vector3& Pk) {
    Vector3 U, V;
    for (int m = 0; m < 3; ++m) {
        U[m] = static_cast<float>(double(Pj[m]) - double(Pi[m]));
        V[m] = static_cast<float>(double(Pk[m]) - double(Pi[m]));
    }
    Vector3 W = crossProduct(U, V);
    float crossSquared = 0.0f;
    for (int m = 0; m < 3; ++m)
        crossSquared = static_cast<float>(double(crossSquared) + double(W[m]) * double(W[m]));
    if (crossSquared == 0.0f) return {0.0f, TripleKind::Collinear, crossSquared};

    float D[3] = {squaredDistance(Pi, Pj), squaredDistance(Pi, Pk), squaredDistance(Pj, Pk)};
    float sumOfSquares = 0.0f;
    for (int m = 0; m < 3; ++m) sumOfSquares = static_cast<float>(double(sumOfSquares) + double(D[m]) * double(D[m]));
    float twiceProducts = static_cast<float>(2.0 * ((double(D[0]) * D[1] + double(D[0]) * D[2]) + double(D[1]) * D[2]));
    float radiusSquared;
    double area16 = double(sumOfSquares) - double(twiceProducts);
    if (area16 == 0.0) {
        radiusSquared = -1.0f;
    } else {
        float product = static_cast<float>(1.0 * D[0]);
        product = static_cast<float>(double(product) * D[1]);
        product = static_cast<float>(double(product) * D[2]);
        radiusSquared = static_cast<float>(-(double(product) / area16));
    }
    if (radiusSquared < 0.0f) return {0.0f, TripleKind::Problem, crossSquared};
    return {static_cast<float>(std::sqrt(double(radiusSquared))), TripleKind::Regular, crossSquared};
}

}  // namespace varnholt::analysis
