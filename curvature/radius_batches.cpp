#include "curvature/radius_batches.hpp"

#include <cmath>
#include <algorithm>
#include <limits>

#include "curvature/circle_radius.hpp"
#include "curvature/sphere_bounds.hpp"

// Built once per instruction set; the best one for the machine is chosen when
// the program starts.
#define VARNHOLT_DISPATCH __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))

namespace curvature {

namespace {

constexpr int L = RADIUSLANES;

// L lanes side by side; the compiler maps them to the widest registers the
// instruction set of the clone offers.
typedef float VF __attribute__((vector_size(4 * L)));
typedef std::int32_t VI __attribute__((vector_size(4 * L)));
typedef double VD __attribute__((vector_size(8 * L)));
typedef std::int64_t VL __attribute__((vector_size(8 * L)));

[[gnu::always_inline]] inline VF broadcast(float v) { return VF{} + v; }
[[gnu::always_inline]] inline VD widen(VF v) { return __builtin_convertvector(v, VD); }
[[gnu::always_inline]] inline VF narrow(VD v) { return __builtin_convertvector(v, VF); }  // rounds to nearest, as a float store
// A lane mask as plain integers (-1 or 0), so that it can be combined.
#define MASK(condition) ((condition) ? VI{} - 1 : VI{})

[[gnu::always_inline]] inline VF magnitude(VF v) { return reinterpret_cast<VF>(reinterpret_cast<VI>(v) & 0x7fffffff); }

// Elimination with scaled partial pivoting of L matrices side by side. Rows
// are exchanged in place where the plain version permutes its row order:
// the pivot searches then meet the rows in the same order, the same ratios
// win, and the parity of the exchanges is the sign of the row order.
// Quotients and products of two floats are formed in float: the correctly
// rounded double result rounded to float is the correctly rounded float result.
template <int N>
[[gnu::always_inline]] inline VF determinants(VF (&W)[N][N]) {
    VF S[N];
    for (int r = 0; r < N; ++r) {
        VF s = VF{};
        for (int c = 0; c < N; ++c) {
            VF m = magnitude(W[r][c]);
            s = m >= s ? m : s;  // a NaN never replaces the scale
        }
        S[r] = s;
    }
    VI dead = VI{}, odd = VI{};
    for (int k = 0; k < N - 1; ++k) {
        VF rmax = VF{};
        VF pivot = broadcast(-1.0f);  // as floats: integer vector compares trip this compiler
        for (int i = k; i < N; ++i) {
            VF ratio = magnitude(W[i][k]) / S[i];
            VI wins = MASK(ratio > rmax);
            rmax = wins ? ratio : rmax;
            pivot = wins ? broadcast(float(i)) : pivot;
        }
        dead |= MASK(pivot < VF{});
        for (int i = k + 1; i < N; ++i) {
            VI swap = MASK(pivot == broadcast(float(i)));
            for (int c = k; c < N; ++c) {
                VF a = W[k][c], b = W[i][c];
                W[k][c] = swap ? b : a;
                W[i][c] = swap ? a : b;
            }
            VF a = S[k], b = S[i];
            S[k] = swap ? b : a;
            S[i] = swap ? a : b;
            odd ^= swap;
        }
        for (int i = k + 1; i < N; ++i) {
            VD f = widen(W[i][k] / W[k][k]);
            for (int c = k + 1; c < N; ++c) W[i][c] = narrow(widen(W[i][c]) - f * widen(W[k][c]));
        }
    }
    VF d = broadcast(1.0f);
    for (int i = 0; i < N; ++i) d = d * W[i][i];
    VF sign = odd ? broadcast(-1.0f) : broadcast(1.0f);
    return dead ? VF{} : sign * d;
}

// The float square root is the correctly rounded double root rounded to
// float (the double has more than twice the float's digits).
[[gnu::always_inline]] inline VF squareRoots(VF v) {
    VF r;
    for (int t = 0; t < L; ++t) r[t] = __builtin_sqrtf(v[t]);
    return r;
}

// |P - Q|^2 as squaredDistance forms it: double terms, float running sum.
[[gnu::always_inline]] inline VF distanceTo(const geometry::Vector3& P, VF qx, VF qy, VF qz) {
    VD d0 = double(P[0]) - widen(qx), d1 = double(P[1]) - widen(qy), d2 = double(P[2]) - widen(qz);
    VF sum = VF{};
    sum = narrow(widen(sum) + d0 * d0);
    sum = narrow(widen(sum) + d1 * d1);
    sum = narrow(widen(sum) + d2 * d2);
    return sum;
}

struct LaneCoordinates {
    VF x, y, z;
    // Lane t: the atom at position positions[t]; spare lanes repeat the last.
    LaneCoordinates(const ChainColumns& chain, const std::int32_t* positions, int count) {
        for (int t = 0; t < L; ++t) {
            int u = positions[t < count ? t : count - 1] - 1;
            x[t] = chain.x[u], y[t] = chain.y[u], z[t] = chain.z[u];
        }
    }
    // Spare lanes past `count` repeat the last combination.
    LaneCoordinates(const ChainColumns& chain, int firstLast, int count) {
        if (count == L) {
            __builtin_memcpy(&x, chain.x + (firstLast - 1), sizeof x);
            __builtin_memcpy(&y, chain.y + (firstLast - 1), sizeof y);
            __builtin_memcpy(&z, chain.z + (firstLast - 1), sizeof z);
            return;
        }
        for (int t = 0; t < L; ++t) {
            int u = firstLast - 1 + (t < count ? t : count - 1);
            x[t] = chain.x[u], y[t] = chain.y[u], z[t] = chain.z[u];
        }
    }
};

}  // namespace

VARNHOLT_DISPATCH
void sphereRadiiAt(const geometry::Vector3& A, const geometry::Vector3& B, const geometry::Vector3& C,
                   const ChainColumns& chain, const std::int32_t* lasts, int count, float* R, std::int32_t* degenerate) {
    const LaneCoordinates P(chain, lasts, count);
    const VF dAB = broadcast(squaredDistance(A, B)), dAC = broadcast(squaredDistance(A, C)),
             dBC = broadcast(squaredDistance(B, C));
    const VF dA = distanceTo(A, P.x, P.y, P.z), dB = distanceTo(B, P.x, P.y, P.z), dC = distanceTo(C, P.x, P.y, P.z);
    const VF zero = VF{}, one = broadcast(1.0f);

    VF SQDIST[4][4] = {{zero, dAB, dAC, dA}, {dAB, zero, dBC, dB}, {dAC, dBC, zero, dC}, {dA, dB, dC, zero}};
    VF Z[5][5] = {{zero, dAB, dAC, dA, one},
                  {dAB, zero, dBC, dB, one},
                  {dAC, dBC, zero, dC, one},
                  {dA, dB, dC, zero, one},
                  {one, one, one, one, zero}};
    VF COPLANAR[4][4] = {{broadcast(A[0]), broadcast(B[0]), broadcast(C[0]), P.x},
                         {broadcast(A[1]), broadcast(B[1]), broadcast(C[1]), P.y},
                         {broadcast(A[2]), broadcast(B[2]), broadcast(C[2]), P.z},
                         {one, one, one, one}};
    const VF DETSQ = determinants(SQDIST);
    const VF DETZ = determinants(Z);
    const VF DETC = determinants(COPLANAR);
    const VF RADIUSSQUARED = DETZ == VF{} ? broadcast(-1.0f) : narrow(-(widen(DETSQ) / (widen(DETZ) * 2.0)));
    const VI none = MASK(RADIUSSQUARED < VF{}) | MASK(DETC == VF{});
    const VF r = squareRoots(none ? zero : RADIUSSQUARED);
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(degenerate, &none, sizeof none);
}

VARNHOLT_DISPATCH
void circleRadii(const geometry::Vector3& A, const geometry::Vector3& B, const ChainColumns& chain, int firstLast,
                 int count, float* R, std::int32_t* kind, float* CROSSSQ) {
    const LaneCoordinates P(chain, firstLast, count);
    const float U0 = static_cast<float>(double(B[0]) - double(A[0])), U1 = static_cast<float>(double(B[1]) - double(A[1])),
                U2 = static_cast<float>(double(B[2]) - double(A[2]));
    const VD V0 = widen(narrow(widen(P.x) - double(A[0]))), V1 = widen(narrow(widen(P.y) - double(A[1]))),
             V2 = widen(narrow(widen(P.z) - double(A[2])));
    const VD W0 = widen(narrow(double(U1) * V2 - double(U2) * V1));
    const VD W1 = widen(narrow(double(U2) * V0 - double(U0) * V2));
    const VD W2 = widen(narrow(double(U0) * V1 - double(U1) * V0));
    VF cross = VF{};
    cross = narrow(widen(cross) + W0 * W0);
    cross = narrow(widen(cross) + W1 * W1);
    cross = narrow(widen(cross) + W2 * W2);

    const VD D0 = widen(broadcast(squaredDistance(A, B)));
    const VD D1 = widen(distanceTo(A, P.x, P.y, P.z)), D2 = widen(distanceTo(B, P.x, P.y, P.z));
    VF S1 = VF{};
    S1 = narrow(widen(S1) + D0 * D0);
    S1 = narrow(widen(S1) + D1 * D1);
    S1 = narrow(widen(S1) + D2 * D2);
    const VF S2 = narrow(2.0 * ((D0 * D1 + D0 * D2) + D1 * D2));
    const VD area16 = widen(S1) - widen(S2);
    VF PRODUCT = narrow(1.0 * D0);
    PRODUCT = narrow(widen(PRODUCT) * D1);
    PRODUCT = narrow(widen(PRODUCT) * D2);
    const VI noArea = __builtin_convertvector(VL(area16 == VD{}), VI) ? VI{} - 1 : VI{};
    const VF RADIUSSQUARED = noArea ? broadcast(-1.0f) : narrow(-(widen(PRODUCT) / area16));
    const VI collinear = MASK(cross == VF{});
    const VI problem = ~collinear & MASK(RADIUSSQUARED < VF{});
    const VF r = squareRoots((collinear | problem) ? VF{} : RADIUSSQUARED);
    const VI kinds = (collinear & 1) | (problem & 2);
    __builtin_memcpy(R, &r, sizeof r);
    __builtin_memcpy(kind, &kinds, sizeof kinds);
    __builtin_memcpy(CROSSSQ, &cross, sizeof cross);
}


namespace {

// The constants of the argument in sphere_bounds.hpp.
struct EliminationBounds {
    double gamma4, gamma5, betaSQ, betaZ, betaC;
    EliminationBounds() {
        const double u = 0x1p-24, uop = 1.01 * u;
        const double lambda = (1 + u) * (1 + u) / (1 - u), g = (1 + lambda) * (1 + uop);
        auto gamma = [&](int n) { return n * uop / (1 - n * uop); };
        // rowNorm: a bound of the scaled rows' 2-norms (their entries are at
        // most 1 and `nonzero` of them can be non-zero).
        auto beta = [&](int n, int nonzero) {
            const double eta = gamma(n) * lambda * (std::pow(g, n) - 1) / (g - 1) + 3.01 * u;
            const double x = std::sqrt(double(nonzero)) * (1 + 4 * u);
            return 1.05 * (std::pow(x + std::sqrt(double(n)) * eta, n) - std::pow(x, n));  // 5 % to spare
        };
        gamma4 = gamma(4), gamma5 = gamma(5);
        betaSQ = beta(4, 3);  // zero diagonal
        betaZ = beta(5, 4);   // zero diagonal
        betaC = beta(4, 4);
    }
};

const EliminationBounds BOUNDS;

[[gnu::always_inline]] inline VD maxOf(VD a, VD b) { return a > b ? a : b; }
[[gnu::always_inline]] inline VD minOf(VD a, VD b) { return a < b ? a : b; }
[[gnu::always_inline]] inline VD absOf(VD a) { return a < 0.0 ? -a : a; }

}  // namespace

// The quantities of a row (A, B, C, .) that do not depend on its last atom.
struct RowConstants {
    double dAB, dAC, dBC, dFixed, nx, ny, nz, sAB_AC, sAB_BC, sAC_BC, fx, fy, fz;
    RowConstants(const geometry::Vector3& A, const geometry::Vector3& B, const geometry::Vector3& C) {
        auto sq = [](double a, double b, double c) { return a * a + b * b + c * c; };
        // Squared distances; double differences of floats are exact.
        dAB = sq(double(A[0]) - B[0], double(A[1]) - B[1], double(A[2]) - B[2]);
        dAC = sq(double(A[0]) - C[0], double(A[1]) - C[1], double(A[2]) - C[2]);
        dBC = sq(double(B[0]) - C[0], double(B[1]) - C[1], double(B[2]) - C[2]);
        dFixed = std::max(std::max(dAB, dAC), dBC);
        const double e1x = double(B[0]) - A[0], e1y = double(B[1]) - A[1], e1z = double(B[2]) - A[2];
        const double e2x = double(C[0]) - A[0], e2y = double(C[1]) - A[1], e2z = double(C[2]) - A[2];
        nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        sAB_AC = std::max(dAB, dAC), sAB_BC = std::max(dAB, dBC), sAC_BC = std::max(dAC, dBC);
        fx = std::max(std::max(std::fabs(A[0]), std::fabs(B[0])), std::fabs(C[0]));
        fy = std::max(std::max(std::fabs(A[1]), std::fabs(B[1])), std::fabs(C[1]));
        fz = std::max(std::max(std::fabs(A[2]), std::fabs(B[2])), std::fabs(C[2]));
    }
};

[[gnu::always_inline]] inline VF maxF(VF a, VF b) { return a > b ? a : b; }
[[gnu::always_inline]] inline VF minF(VF a, VF b) { return a < b ? a : b; }

// The conditions of the argument for lanes firstLast .. firstLast + L - 1,
// evaluated in float. Every float operation errs by at most u = 2^-24
// relative; each quantity below is pushed by an explicit margin to the side
// where it can only make the test harder (the chain's columns are padded
// past its end, so every lane reads a real number).
[[gnu::always_inline]] inline void skipMaskLanes(const geometry::Vector3& A, const geometry::Vector3& B,
                                                const geometry::Vector3& C, const RowConstants& rc,
                                                const ChainColumns& chain, int firstLast, const float* threshold,
                                                std::int32_t* skip) {
    const float u = 0x1p-24f;
    const float up = 1 + 16 * u, down = 1 - 16 * u;  // squared distances: 6 roundings, the matrices' own 3
    // Row constants as floats, each rounded once more.
    const float dFixedLow = float(rc.dFixed) * (1 - 2 * u);
    const float sAB_AC = float(rc.sAB_AC) * up, sAB_BC = float(rc.sAB_BC) * up;
    const float sAC_BC = float(rc.sAC_BC) * up, sFixed = float(rc.dFixed) * up;
    const float nx = float(rc.nx), ny = float(rc.ny), nz = float(rc.nz);
    const float nLength = float(std::sqrt(rc.nx * rc.nx + rc.ny * rc.ny + rc.nz * rc.nz)) * (1 + 4 * u);
    const float fx = float(rc.fx), fy = float(rc.fy), fz = float(rc.fz);
    const float safe = 1 - 0x1p-16f;  // covers the few roundings of each side of a comparison
    // Upper bounds of the constants (the 5 % spare in the betas dwarfs
    // every rounding of the error terms below).
    const float g4 = float(BOUNDS.gamma4) * (1 + 8 * u), g5 = float(BOUNDS.gamma5) * (1 + 8 * u);
    const float betaSQ = float(BOUNDS.betaSQ) * (1 + 8 * u), betaZ = float(BOUNDS.betaZ) * (1 + 8 * u);
    const float betaC = float(BOUNDS.betaC) * (1 + 8 * u);
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;

    VF px, py, pz, tau;
    __builtin_memcpy(&px, chain.x + (firstLast - 1), sizeof px);
    __builtin_memcpy(&py, chain.y + (firstLast - 1), sizeof py);
    __builtin_memcpy(&pz, chain.z + (firstLast - 1), sizeof pz);
    __builtin_memcpy(&tau, threshold, sizeof tau);
    const VF ax = px - A[0], ay = py - A[1], az = pz - A[2];
    const VF bx = px - B[0], by = py - B[1], bz = pz - B[2];
    const VF cx = px - C[0], cy = py - C[1], cz = pz - C[2];
    const VF dA = ax * ax + ay * ay + az * az, dB = bx * bx + by * by + bz * bz, dC = cx * cx + cy * cy + cz * cz;
    const VF dmaxLow = maxF(maxF(VF{} + dFixedLow, dA * down), maxF(dB * down, dC * down));
    const VF dmaxHigh = maxF(maxF(VF{} + sFixed, dA * up), maxF(dB * up, dC * up));

    // Six times the volume: the dot product of the face normal with the edge
    // to the last atom errs by at most 8 u |n| |a| (roundings of the
    // differences, the normal, the products and the sums).
    const VF dot = nx * ax + ny * ay + nz * az;
    const VF aLength = squareRoots(dA * up) * (1 + 2 * u);
    const VF sixVlow = (magnitude(dot) - 12 * u * nLength * aLength) * (1 - 4 * u);
    const VF W = sixVlow * sixVlow * (1 - 2 * u);

    // Row scales (upper bounds of the float rows' largest magnitudes).
    const VF s1 = maxF(VF{} + sAB_AC, dA * up), s2 = maxF(VF{} + sAB_BC, dB * up);
    const VF s3 = maxF(VF{} + sAC_BC, dC * up), s4 = maxF(maxF(dA, dB), dC) * up;
    const VF prodSQ = s1 * s2 * s3 * s4 * (1 + 8 * u);
    const VF one = broadcast(1.0f);
    const VF z1 = maxF(s1, one), z2 = maxF(s2, one), z3 = maxF(s3, one), z4 = maxF(s4, one);
    const VF z12 = z1 * z2, z34 = z3 * z4;
    const VF prodZ = maxF(maxF(z12 * z3, z12 * z4), maxF(z1 * z34, z2 * z34)) * (1 + 8 * u);  // the three largest
    const VF sx = maxF(VF{} + fx, magnitude(px)), sy = maxF(VF{} + fy, magnitude(py)), sz = maxF(VF{} + fz, magnitude(pz));
    const VF coordMax = maxF(maxF(sx, sy), sz);

    // The conditions of the argument, multiplied out (no divisions).
    const VF errSQ = (1 + g4) * betaSQ * prodSQ * 0.25f * (1 + 8 * u);  // (delta_SQ - gamma4) dmax W
    const VF errZ = (1 + g5) * betaZ * prodZ * 0.125f * (1 + 8 * u);    // (delta_Z - gamma5) W
    // Each condition as a slack that is positive when it holds (strictly);
    // one comparison of their smallest decides. The computed radius, at
    // least sqrt(dmax (1 - delta_SQ) / (1 + delta_Z)) / 2 less roundings,
    // must reach tau: the gain condition, whose difference is lowered by
    // the rounding of its two terms.
    const VF tau4 = 4.0f * tau * tau * (1 + 4 * u);
    const VF gainPlus = k * (1 - g4) * dmaxLow, gainMinus = tau4 * (1 + g5);
    const VF gain = (gainPlus - gainMinus) - 8 * u * (gainPlus + gainMinus);
    VF slack = minF(sixVlow, dmaxLow - tau4);
    slack = minF(slack, safe * (0.9f - g4) * W * dmaxLow - errSQ);
    slack = minF(slack, safe * (0.9f - g5) * W - errZ);
    slack = minF(slack, safe * 0.9f * sixVlow - betaC * sx * sy * sz * (1 + 8 * u));
    slack = minF(slack, minF(gain, safe * W * gain - (k * errSQ + tau4 * errZ)));
    slack = minF(slack, minF(VF{} + 1e8f - dmaxHigh, VF{} + 1e6f - coordMax));
    // A lane beyond the coordinate limit may hold no number at all.
    const VI proven = MASK(slack > VF{}) & MASK(coordMax < VF{} + 1e6f);
    __builtin_memcpy(skip, &proven, sizeof proven);
}

VARNHOLT_DISPATCH
void sphereSkipMask(const geometry::Vector3& A, const geometry::Vector3& B, const geometry::Vector3& C,
                    const ChainColumns& chain, int firstLast, int count, const float* threshold,
                    std::int32_t* skip) {
    float x[L], y[L], z[L];
    for (int t = 0; t < L; ++t) {
        const int at = firstLast - 1 + (t < count ? t : count - 1);
        x[t] = chain.x[at], y[t] = chain.y[at], z[t] = chain.z[at];
    }
    skipMaskLanes(A, B, C, RowConstants(A, B, C), ChainColumns{x, y, z}, 1, threshold, skip);
}

VARNHOLT_DISPATCH
void sphereSkipRow(const geometry::Vector3& A, const geometry::Vector3& B, const geometry::Vector3& C,
                   const ChainColumns& chain, int firstLast, int last, const SkipRules& rules, std::uint32_t* masks,
                   float* rowLower, float* skippedSince, float& rowMin) {
    const VF inf = broadcast(std::numeric_limits<float>::infinity());
    const RowConstants rc(A, B, C);
    const VF floor = broadcast(std::max(rules.lastBinFrom, rules.rowCeilingAbove));
    VF least = inf;
    VI lane;
    for (int t = 0; t < L; ++t) lane[t] = t;
    for (int l0 = firstLast, b = 0; l0 <= last; l0 += L, ++b) {
        const int count = std::min(L, last - l0 + 1);
        VF ceilings, since;
        __builtin_memcpy(&ceilings, rules.ceilingAbove + (l0 - 1), sizeof ceilings);
        const VF threshold = maxF(floor, ceilings);
        float thresholds[L];
        __builtin_memcpy(thresholds, &threshold, sizeof thresholds);
        std::int32_t skip[L];
        skipMaskLanes(A, B, C, rc, chain, l0, thresholds, skip);
        VI proven;
        __builtin_memcpy(&proven, skip, sizeof proven);
        const VI in = proven & MASK(lane < VI{} + count);
        const VI counted = in & ~MASK(lane == VI{} + (rules.consecutiveLast - l0));
        const VF v = counted ? threshold : inf;
        __builtin_memcpy(rowLower + l0, &v, sizeof v);
        __builtin_memcpy(&since, skippedSince + (l0 - 1), sizeof since);
        since = minF(since, v);
        __builtin_memcpy(skippedSince + (l0 - 1), &since, sizeof since);
        least = minF(least, v);
        std::uint32_t mask = 0;
        for (int t = 0; t < L; ++t) mask |= std::uint32_t(in[t] & 1) << t;
        masks[b] = mask;
    }
    float smallest = rowMin;
    for (int t = 0; t < L; ++t) smallest = std::min(smallest, least[t]);
    rowMin = smallest;
}

}  // namespace curvature
