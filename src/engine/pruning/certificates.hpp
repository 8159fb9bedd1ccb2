// Proven lower bounds of the sphere radius that the plain computation gives,
// for quadruples whose full computation can then be skipped.
//
// The argument, for one quadruple with float coordinates P1..P4:
//
// 1. Elimination with scaled partial pivoting (any pivot order) is backward
//    stable: the computed factors are exact factors of A + E. Each update
//    a - l u rounds once (the product of two floats is exact in double, and
//    rounding to double and then to float errs by at most u' = 1.01 u
//    relative), so E_ij is at most u'/(1-u') times the sum of the computed
//    values that entry (i, j) takes after each step that changes it, and
//    below the diagonal the rounding of its multiplier adds at most its
//    last value (1+u) more.
// 2. With S_i the scale of row i and c_j = max_i |a_ij| / S_i, the chosen
//    pivot has the largest rounded ratio, so every multiplier times
//    S_k / S_i is at most lambda = (1+u)^2/(1-u), and each elimination step
//    grows the scaled entries |a_ij| / (S_i c_j) by at most
//    g = (1+lambda)(1+u): after k steps they are at most G_k = g^k, and the
//    multiplier's term is covered by the next step's G. So
//    |E_ij| <= eta_n S_i c_j with eta_n = u'/(1-u') (G_1 + ... + G_(n-1));
//    the rounding of the squared distances to float (3 roundings) adds
//    3.01 u S_i c_j. SQDIST and Z have no negative entries, so their first
//    step subtracts two non-negative numbers and grows them by at most
//    lambda (1+u): their G_k is lambda (1+u) g^(k-1), about half. Column j
//    is eliminated in step j (only rows are exchanged), so its entries take
//    at most j computed values and its own eta_j is smaller: the tight
//    certificate bounds Z's error column by column.
// 3. Scaling rows by S_i and columns by c_j makes every entry at most 1 in
//    magnitude and every error entry at most eta; Hadamard's inequality on
//    the row expansion of det(A + E) - det(A) bounds that difference by
//    beta prod(S_i) prod(c_j), beta = (x + sqrt(n) eta)^n - x^n, where x
//    bounds the scaled rows' norms (sqrt of their count of non-zero
//    entries), and the product of the pivots adds a relative gamma_n.
// 4. For the three matrices: COPLANAR has c_j = 1 and det = +-6V;
//    Z has c_j = 1 for the distance columns and c_5 = 1/min S_r, so
//    prod S prod c is the product of its three largest row scales, and
//    det Z = 288 V^2; SQDIST has c_j <= 1 and |det SQDIST| = 576 R^2 V^2
//    >= 144 Dmax V^2, where Dmax is any lower bound of (2R)^2: R is at
//    least half of the longest edge, and at least the radius of each
//    face's circumcircle (the sphere cuts the face's plane in that circle).
// 5. The computed determinants lie within a relative
//    delta = gamma + (1 + gamma) B / |det| of the exact ones. When delta is
//    at most 0.9 for Z and SQDIST, and B at most 0.9 |det| for COPLANAR,
//    all three are non-zero with the exact signs (so the quadruple is not
//    degenerate: the squared radius comes out positive), and the computed
//    radius is at least sqrt(Dmax (1 - delta_SQ) / (1 + delta_Z)) / 2,
//    less a few roundings.
//    A singular column cannot occur: it would make det(A + E) zero.
//
// 6. A tight certificate replaces Hadamard's bound for Z by a first-order
//    bound through Z's cofactors, which are known in closed form for a
//    tetrahedron, and bounds det SQDIST and the radius through the closed
//    form of det SQDIST (the argument is beside it in tight_certificate.hpp).
//    It certifies most flat quadruples that the quick one cannot; it costs
//    more, so it only sees what the quick one leaves.
//
// Volume, distances and scales are evaluated in float for a batch of
// quadruples at once (the kernel set's lanes); every float operation errs
// by at most 2^-24 relative, and each quantity is pushed by an explicit
// margin to the side that only makes the test harder (the volume and the
// longest edge down, the scales and error terms up). Chains with distances
// above 1e8 A^2 or coordinates above 1e6 A are never certified, which keeps
// every step far from overflow and underflow.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/geometry.hpp"
#include "engine/kernels/chain_columns.hpp"

namespace varnholt::engine {

using analysis::Vector3;

// Quick: Hadamard's bounds; Tight: the cofactors' closed forms; ExactZ: det Z
// as the computation forms it, with the tight bounds of SQDIST and COPLANAR.
enum class Certificate { Quick, Tight, ExactZ };

// The constants of the argument above, as floats rounded up (the 5 % spare
// in them dwarfs every rounding of the error terms they enter): gamma_4 and
// gamma_5; beta and eta of SQDIST, Z and COPLANAR, and the part of beta
// with two or more error rows ("second"); Z's eta column by column (A, B,
// C, the last atom, the ones).
struct CertificateConstants {
    float g4, g5, betaSQ, betaZ, betaC, etaSQ, secondSQ, secondZ, etaC, secondC;
    float etaZ[5];
};
// Formed before main by code built for the baseline, so that the kernels of
// every instruction set read them and none of their own code runs early.
extern const CertificateConstants certificateConstants;

// What a whole chain (positions 1 to count) allows the certificates: they
// hold only where every coordinate is below 1e6 A and every squared distance
// below 1e8 A^2 (as the chain's bounding box shows), which keeps every step
// far from overflow and underflow; nothing may be skipped elsewhere. And the
// product and the sum of the chain's largest coordinate magnitudes (x, y, z),
// from above, which bound COPLANAR's row scales.
struct ChainLimits {
    bool certifiable = false;
    float coplanarScale = 0.0f;
    float coordinateSum = 0.0f;
    float diagonal = 0.0f;  // from above: no two atoms lie further apart
};
ChainLimits chainLimits(const ChainColumns& chain, int count);

// skip[t] (the kernel set's lanes) non-zero where the quadruple
// (A, B, C, firstLast + t), t < count, is proven by the given certificate
// not degenerate with a computed radius of at least threshold[t] (as many
// entries).
using SkipMaskKernel = void (*)(const Vector3& A, const Vector3& B, const Vector3& C, const ChainColumns& chain,
                                int firstLast, int count, const float* threshold, std::int32_t* skip,
                                Certificate certificate);

// Third atoms are taken in runs of this many consecutive positions (run r:
// positions r * THIRDRUN to (r + 1) * THIRDRUN - 1, the first from 1),
// whose rows the rows kernel decides together: one set of needs, and each
// ball any of them opens read once. Longer runs save more of that work but
// loosen the needs: 16 (two batches of 8 lanes or one of 16) measured faster
// than 8 with either, from 2000 atoms on, and 32 slower with 16 lanes; with
// 4 lanes a run is four batches.
inline constexpr int THIRDRUN = 16;

// Balls that hold the atoms of blocks of consecutive positions: block b
// holds positions b * size + 1 to (b + 1) * size, the last block what is
// left of the chain. The arrays reach MAXLANES entries past the last block.
struct BlockBalls {
    int size = 0, count = 0;
    int atoms = 0;                  // the chain's length, where the last block ends
    const float* x = nullptr;       // centres
    const float* y = nullptr;
    const float* z = nullptr;
    const float* radius = nullptr;  // from above: no atom of the block lies further from the centre
    const float* ceiling = nullptr; // just above the largest ceiling of the block's atoms
    // The squared distances between the atoms of each run of third atoms
    // and of each block, from below and above: run r, block b at
    // r * runStride + b (past the last block: 0 and infinity). None
    // (nullptr) for chains too long to keep them.
    const float* runLow = nullptr;
    const float* runHigh = nullptr;
    int runStride = 0;
    // Each atom's squared distances over each block's own atoms, from below
    // and above (position p: row p - 1 of atomStride entries), as the rows
    // kernel whose lanes are the blocks' size forms them: an atom is A or B
    // of many pairs. None (nullptr) where the plan did not form them.
    const float* atomLow = nullptr;
    const float* atomHigh = nullptr;
    int atomStride = 0;
};

// Q's squared distances over each block's own atoms, from below and above,
// into low and high where given, and the distance of each ball's centre
// from Q, from above, into `dist` where given; whole vectors of balls, so
// the arrays take the ball count rounded up to the set's lanes.
using BlockBoundsKernel = void (*)(const Vector3& Q, const ChainColumns& chain, const BlockBalls& balls, float* low,
                                   float* high, float* dist);

// What the balls' bounds owe to A and B alone (their distances and the
// faces A B P), kept for the rows (A, B, ., .) of a sweep: the rows kernel
// fills it when A or B differ from the last call's (NaN at first: they
// differ from every point). The distances from A and B are bounded over
// each block's own atoms, which is tighter than over its ball (taken from
// the balls' table of atoms where the plan formed it).
struct BallsOfPair {
    static constexpr float NONE = __builtin_nanf("");
    Vector3 A{NONE, NONE, NONE}, B{NONE, NONE, NONE};
    std::vector<float> distA, lowA, highA, lowB, highB, faceAB;  // per ball, MAXLANES past the last
    const float* pairFormedFor = nullptr;  // the balls (by their centres) that A's and B's bounds were formed for
};

// The skipping in the rows (i, j, ., .) of a sweep.
struct SkipRules {
    float lastBinFrom;           // radii from here on are in the last bin
    const float* ceilingAbove;   // per atom (position p at p - 1): just above its ceiling
    ChainLimits chain;           // which must be certifiable
    BlockBalls blocks;           // one ball per batch of last atoms (size: the kernel set's lanes)
    BallsOfPair* ofPair;         // the sweep's own (one per thread)
};

// What every quadruple (i, j, k, .) skipped reaches at least: the start of
// the last bin and the ceilings of i, j and k (infinity: nothing of the row
// may be skipped). In two parts: the pair's, formed once for its rows,
inline float pairFloor(float lastBinFrom, const float* ceilingAbove, int i, int j) {
    return std::max({lastBinFrom, ceilingAbove[i - 1], ceilingAbove[j - 1]});
}
// and the row's, with the third atom's ceiling.
inline float rowFloor(float pairFloor, float ceilingOfThird) { return std::max(pairFloor, ceilingOfThird); }

// Where the last atoms of a row that were not skipped are: rest[from] on,
// `count` of them, in increasing order.
struct RowRest {
    std::int32_t from = 0, count = 0;
};

// Decides which quadruples (i, j, k, l) of the rows k = firstRow to lastRow
// of a pair are skipped, k < l <= last: proven non-degenerate with a
// computed radius of at least the largest of lastBinFrom and the ceilings
// (rules.ceilingAbove) of i, j, k and l, whose first three must be finite.
// Row by row, each batch of last atoms (aligned to the lanes) is decided
// first by the ball around it: the volume the quick certificate needs there,
// which the whole ball may already exceed (a group proof) or else each lane's
// own volume; what that leaves goes to the tight certificate one by one, and
// what that leaves to det Z formed as the computation forms it (where at
// least half a batch waits for it); both certificates take their lanes from
// all the rows of the call. rows[k - firstRow] receives where row k's last
// atoms not skipped are in `rest`, which needs room for the sum of
// last - k over the rows; every other one has a radius of at least
// max(lastBinFrom, the ceilings of i, j, k and l). Returns how many were
// skipped; skippedByBlock counts those skipped by whole balls. The chain's
// columns and rules.ceilingAbove must reach MAXLANES entries past the chain.
// With lastOnly, each row holds the one quadruple (i, j, k, last), k < last,
// decided by the tight certificate and det Z alone (no balls), and `rest`
// needs room for one last atom per row.
using SkipRowsKernel = std::int64_t (*)(const ChainColumns& chain, int i, int j, int firstRow, int lastRow, int last,
                                        bool lastOnly, const SkipRules& rules, std::int32_t* rest, RowRest* rows,
                                        std::int64_t& skippedByBlock);

}  // namespace varnholt::engine
