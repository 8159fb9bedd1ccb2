// The constants of the certificates' rounding-error argument, computed once
// in baseline code for the kernels of every instruction set.
#include <algorithm>
#include <cmath>

#include "engine/pruning/certificates.hpp"

namespace varnholt::engine {

namespace {

// The constants of the argument.
struct EliminationBounds {
    double gamma4, gamma5, betaSQ, betaZ, betaC, etaSQ, secondSQ, secondZ, etaC, secondC;
    double etaZColumn[5];  // Z's error in column j (A, B, C, the last atom, the ones) in scaled units
    EliminationBounds() {
        const double u = 0x1p-24, uop = 1.01 * u;
        const double lambda = (1 + u) * (1 + u) / (1 - u), g = (1 + lambda) * (1 + uop);
        auto gamma = [&](int n) { return n * uop / (1 - n * uop); };
        // The backward error in column j in scaled units: one rounding of
        // each computed value its entries take, after steps 1 to j at most
        // (column j is eliminated in step j), and below the diagonal the
        // multiplier's rounding, G_j (1+u) more. G_k = g^k bounds the scaled
        // entries after k steps; a matrix without negative entries grows by
        // at most lambda (1+u) in its first step. The last column takes all
        // n - 1 steps, which bounds every column.
        auto etaColumn = [&](int n, bool nonnegative, int j) {
            const double first = nonnegative ? lambda * (1 + uop) : g;
            double sum = 0, G = first;  // G_1 + ... + G_j, and G_k as k runs
            for (int k = 1; k <= std::min(j, n - 1); ++k, G *= g) sum += G;
            const double last = j == 0 ? 1 : G / g;  // G_j
            return uop / (1 - uop) * (j < n - 1 ? sum + last * (1 + uop) : sum) + 3.01 * u;
        };
        auto eta = [&](int n, bool nonnegative) { return etaColumn(n, nonnegative, n - 1); };
        // Hadamard: the scaled rows have at most `nonzero` entries of
        // magnitude at most 1; the error rows have norm at most sqrt(n) eta.
        // `from` = 1 bounds the whole difference, `from` = 2 the terms with
        // two or more error rows.
        auto beta = [&](int n, int nonzero, double e, int from) {
            const double x = std::sqrt(double(nonzero)) * (1 + 4 * u), y = std::sqrt(double(n)) * e;
            double sum = 0, choose = 1;
            for (int t = 1; t <= n; ++t) {
                choose = choose * (n - t + 1) / t;
                if (t >= from) sum += choose * std::pow(y, t) * std::pow(x, n - t);
            }
            return 1.05 * sum;  // 5 % to spare
        };
        for (int j = 0; j < 5; ++j) etaZColumn[j] = 1.05 * etaColumn(5, true, j);
        gamma4 = gamma(4), gamma5 = gamma(5);
        betaSQ = beta(4, 3, eta(4, true), 1);  // zero diagonal
        betaZ = beta(5, 4, eta(5, true), 1);   // zero diagonal
        betaC = beta(4, 4, eta(4, false), 1);
        etaSQ = 1.05 * eta(4, true);
        secondSQ = beta(4, 3, eta(4, true), 2);
        secondZ = beta(5, 4, eta(5, true), 2);
        etaC = 1.05 * eta(4, false);
        secondC = beta(4, 4, eta(4, false), 2);
    }
};


// Upper bounds of the constants, as floats.
CertificateConstants roundedUp(const EliminationBounds& b) {
    constexpr float u = 0x1p-24f;
    auto up = [](double v) { return float(v) * (1 + 8 * u); };
    CertificateConstants c{up(b.gamma4), up(b.gamma5), up(b.betaSQ), up(b.betaZ), up(b.betaC), up(b.etaSQ),
                           up(b.secondSQ), up(b.secondZ), up(b.etaC), up(b.secondC), {}};
    for (int j = 0; j < 5; ++j) c.etaZ[j] = up(b.etaZColumn[j]);
    return c;
}

}  // namespace

const CertificateConstants certificateConstants = roundedUp(EliminationBounds());

}  // namespace varnholt::engine
