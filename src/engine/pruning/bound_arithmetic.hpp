// The arithmetic of the certificates' bounds in float lanes, for the kernel
// files only (see lanes.hpp). Every float operation errs by at most
// u = 2^-24 relative; each quantity is pushed by an explicit margin to the
// side where it can only make the test harder.
#pragma once
#include "engine/kernels/lanes.hpp"
#include "engine/pruning/certificates.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

constexpr float u = 0x1p-24f;
constexpr float up = 1 + 16 * u, down = 1 - 16 * u;  // a squared distance: its 6 roundings, the matrices' own 3
constexpr float safe = 1 - 0x1p-16f;                 // the few roundings of each side of a comparison

// Square roots and reciprocals as bounds, from the instruction set's fast
// approximations where it has them (VRSQRT14PS and VRCP14PS err by less
// than 2^-14 relative, VRSQRTPS and VRCPPS by at most 1.5 2^-12), else the
// correctly rounded operations. `approx` covers that error and the rounding
// of the product that forms the root, with room to spare (at least 20 u)
// for the roundings of the expression around each use. For arguments below
// 1e37, whose reciprocals are normal numbers: the chain's limits keep every
// argument below 1e33. An upper bound of a root holds for any argument, and
// infinity gives infinity.
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
constexpr float approx = 0x1p-12f;
// (The zero-masked forms: the plain ones pass an undefined source.)
[[gnu::always_inline]] inline VF rootNear(VF x) {  // x >= 0
    const VF inRange = minF(maxF(x, broadcast(0x1p-126f)), broadcast(0x1p127f));
    return x * reinterpret_cast<VF>(_mm512_maskz_rsqrt14_ps(0xffff, reinterpret_cast<__m512>(inRange)));
}
[[gnu::always_inline]] inline VF reciprocalNear(VF x) {
    return reinterpret_cast<VF>(_mm512_maskz_rcp14_ps(0xffff, reinterpret_cast<__m512>(x)));
}
#elif defined(__AVX__) && VARNHOLT_LANES == 8
constexpr float approx = 0x1p-10f;
[[gnu::always_inline]] inline VF rootNear(VF x) {  // x >= 0
    const VF inRange = minF(maxF(x, broadcast(0x1p-126f)), broadcast(0x1p127f));
    return x * reinterpret_cast<VF>(_mm256_rsqrt_ps(reinterpret_cast<__m256>(inRange)));
}
[[gnu::always_inline]] inline VF reciprocalNear(VF x) {
    return reinterpret_cast<VF>(_mm256_rcp_ps(reinterpret_cast<__m256>(x)));
}
#else
constexpr float approx = 32 * u;
[[gnu::always_inline]] inline VF rootNear(VF x) { return squareRoots(x); }
[[gnu::always_inline]] inline VF reciprocalNear(VF x) { return 1.0f / x; }
#endif
// Below an argument of 2^-126 the root's lower bound is below the root,
// and the upper bound's 2^-60 exceeds it.
[[gnu::always_inline]] inline VF rootAbove(VF x) { return rootNear(x) * (1 + approx) + 0x1p-60f; }
[[gnu::always_inline]] inline VF rootBelow(VF x) { return rootNear(x) * (1 - approx); }
[[gnu::always_inline]] inline VF reciprocalAbove(VF x) { return reciprocalNear(x) * (1 + approx); }
[[gnu::always_inline]] inline VF reciprocalBelow(VF x) { return reciprocalNear(x) * (1 - approx); }

// The constants of the argument, formed before main by code built for the
// baseline (certificate_constants.cpp): nothing of this instruction set may
// run before the set is chosen, and a static object here would be formed by
// this set's code as the program loads.
const CertificateConstants& F = certificateConstants;

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
