// The last step of the proof: det Z formed as the radius computation forms
// it, with the tight certificate's bounds for the rest; for the kernel files
// only (see lanes.hpp).
#pragma once
#include "engine/kernels/exact_lanes.hpp"
#include "engine/pruning/tight_certificate.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

// For the lanes the tight certificate leaves (mostly flat ones with a large
// radius, where Z's error bound is what fails): det Z as the computation
// itself forms it (the same floats, the same operations), so that its
// rounding needs no bound. A tetrahedron's squared-distance matrix has one
// positive eigenvalue and three negative ones, so det SQDIST < 0; computed
// within a relative deltaSQ < 1 it keeps that sign, and with det Z computed
// positive and COPLANAR's determinant proven non-zero as in the tight
// certificate, the computed squared radius -det SQDIST / (2 det Z) is
// positive and at least |det SQDIST| (1 - deltaSQ) / (2 det Z) less a few
// roundings (the quotient in double, then the rounding to float and the
// square root in float: k covers them).
//
// What that needs of a lane besides det Z and the threshold, from the tight
// certificate's bounds (which the rows kernel hands on with the lane): the
// conditions without either, the gain's positive term, and |det SQDIST|
// from above as the finiteness condition takes it.
struct ExactZBounds {
    VF conditions, gainPlus, sqHighTerm;
};
[[gnu::always_inline]] inline ExactZBounds exactZBounds(const LaneBasics& b, const TightParts& t) {
    const float k = (1 - 8 * u) * (1 - 8 * u) * (1 - 4 * u) * safe;
    const VF two = broadcast(2.0f);
    VF conditions = minF(t.sqBelow, b.W);
    conditions = minF(0.9f * safe - t.deltaSQ, conditions);
    conditions = minF(safe * 0.9f * b.sixVlow - t.errC, conditions);
    return {conditions, k * t.sqBelow * (1.0f - minF(t.deltaSQ, two)),
            t.sqHigh * (1.0f + minF(t.deltaSQ, two)) * (1 + 8 * u)};
}

[[gnu::always_inline]] inline VF exactZSlack(const ExactZBounds& e, VF threshold, VF detZ) {
    const VF tau = clampedThreshold(threshold);
    const VF gainMinus = 2.0f * detZ * tau * tau * (1 + 8 * u);
    VF slack = minF(thresholdSlack(threshold), e.conditions);
    slack = minF(e.gainPlus - gainMinus, slack);
    // And finite: a squared radius that overflows would be no radius the
    // records take as they take the others.
    slack = minF(2e37f * detZ - e.sqHighTerm, slack);
    return detZ > VF{} ? slack : broadcast(-1.0f);
}

// det Z of the quadruples (A, B, C, P) as the radius computation forms it.
[[gnu::always_inline]] inline VF zDeterminantsOf(const Vector3& A, const Vector3& B, const LaneCoordinates& C,
                                                const LaneCoordinates& P) {
    return zDeterminants(QuadrupleDistances(LaneCoordinates(A), LaneCoordinates(B), C, P));
}

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
