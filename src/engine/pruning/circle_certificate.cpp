// The circle certificate of circle_certificate.hpp, for a vector of triples at once.
#include "engine/kernels/isa_kernels.hpp"
#include "engine/kernels/lanes.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

// Bit t is set where the triple (A, B, atom firstLast + t) passes every test of the header's proof
// against the larger of the row's and the lane's threshold.
std::uint32_t circlesAtLeast(const Vector3& A, const Vector3& B, const ChainColumns& chain, int firstLast, int count,
                             float rowThreshold, const float* laneThreshold) {
    const LaneCoordinates P(chain, firstLast, count);
    const auto squared = [](VF dx, VF dy, VF dz) { return dx * dx + dy * dy + dz * dz; };
    const float abx = B[0] - A[0], aby = B[1] - A[1], abz = B[2] - A[2];
    const VF dAB = broadcast(abx * abx + aby * aby + abz * abz);
    const VF dAP = squared(P.x - A[0], P.y - A[1], P.z - A[2]), dBP = squared(P.x - B[0], P.y - B[1], P.z - B[2]);
    VF threshold;
    // The lane thresholds are copied as one whole vector, so a full vector of floats must be
    // readable there even past count.
    __builtin_memcpy(&threshold, laneThreshold, sizeof threshold);
    threshold = maxF(threshold, broadcast(rowThreshold));
    const VF s = dAB + dAP + dBP, longest = maxF(dAB, maxF(dAP, dBP));
    // H in float, from squared edges that are themselves float; the header's step 1 bounds its
    // error by 16 u s^2.
    const VF h = 2.0f * (dAB * dAP + dAB * dBP + dAP * dBP) - (dAB * dAB + dAP * dAP + dBP * dBP);
    // Comparisons with a NaN are false: such lanes are never proven.
    const VI proven = MASK(longest >= 1e-8f) & MASK(s <= 1e12f) & MASK(h >= 0x1p-10f * (s * s)) &
                      MASK(longest * 0.998f >= (threshold * threshold) * 4.0004f);
    // Keeps only the low count bits: count 3 gives (2 << 2) - 1 = 7. With count 32, 2u << 31 wraps
    // to 0, and 0 - 1 gives all 32 bits.
    return bitsOf(proven) & ((2u << (count - 1)) - 1);
}

}  // namespace varnholt::engine::VARNHOLT_ISA
