// Vector lanes for the batch kernels: L values side by side, which the
// compiler maps to the registers of the instruction set it builds for. Only
// for the kernel files, which are built once per instruction set, each with
// its own namespace (VARNHOLT_ISA) and lane count (VARNHOLT_LANES).
#pragma once
// The x86 sets' own instructions, each used only where the set being built
// has it (__AVX2__, __AVX512F__ ...); other processors build the portable lanes.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>

#include "analysis/geometry.hpp"
#include "engine/kernels/chain_columns.hpp"

#if !defined(VARNHOLT_ISA) || !defined(VARNHOLT_LANES)
#error "the kernels are built once per instruction set, with VARNHOLT_ISA and VARNHOLT_LANES defined"
#endif

namespace varnholt::engine::VARNHOLT_ISA::lanes {

constexpr int L = VARNHOLT_LANES;
static_assert(L <= MAXLANES);

typedef float VF __attribute__((vector_size(4 * L)));
typedef std::int32_t VI __attribute__((vector_size(4 * L)));
typedef double VD __attribute__((vector_size(8 * L)));
typedef std::int64_t VL __attribute__((vector_size(8 * L)));

[[gnu::always_inline]] inline VF broadcast(float v) { return VF{} + v; }
[[gnu::always_inline]] inline VD widen(VF v) { return __builtin_convertvector(v, VD); }
[[gnu::always_inline]] inline VF narrow(VD v) { return __builtin_convertvector(v, VF); }  // rounds to nearest, as a float store
// A float in every lane as a double. Broadcast as a float and then widened:
// a double broadcast to a vector of two registers goes through memory lane
// by lane.
[[gnu::always_inline]] inline VD wideBroadcast(float v) { return widen(broadcast(v)); }
// fused(f, b, a) on each register's worth of doubles (two per VD).
template <class Half, class Fused>
[[gnu::always_inline]] inline VD inHalves(VD a, VD f, VD b, Fused fused) {
    Half a2[2], f2[2], b2[2];
    __builtin_memcpy(a2, &a, sizeof a), __builtin_memcpy(f2, &f, sizeof f), __builtin_memcpy(b2, &b, sizeof b);
    for (int h = 0; h < 2; ++h) a2[h] = fused(f2[h], b2[h], a2[h]);
    __builtin_memcpy(&a, a2, sizeof a);
    return a;
}

// a - f b in double, rounded once. When f and b are floats their product is
// exact in double, so the fused form gives the bits of the product and the
// difference taken apart, in one instruction where the set has one.
[[gnu::always_inline]] inline VD minusProduct(VD a, VD f, VD b) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    return inHalves<__m512d>(a, f, b, [](__m512d x, __m512d y, __m512d z) { return _mm512_fnmadd_pd(x, y, z); });
#elif defined(__FMA__) && VARNHOLT_LANES == 8
    return inHalves<__m256d>(a, f, b, [](__m256d x, __m256d y, __m256d z) { return _mm256_fnmadd_pd(x, y, z); });
#else
    return a - f * b;
#endif
}

// pick(a, b, x, y) on each register's worth of doubles (two per VD).
template <class Half, class Pick>
[[gnu::always_inline]] inline VD pickInHalves(VD a, VD b, VD x, VD y, Pick pick) {
    Half a2[2], b2[2], x2[2], y2[2];
    __builtin_memcpy(a2, &a, sizeof a), __builtin_memcpy(b2, &b, sizeof b);
    __builtin_memcpy(x2, &x, sizeof x), __builtin_memcpy(y2, &y, sizeof y);
    for (int h = 0; h < 2; ++h) y2[h] = pick(a2[h], b2[h], x2[h], y2[h]);
    __builtin_memcpy(&y, y2, sizeof y);
    return y;
}

// a > b ? x : y on doubles, lane by lane (y for a NaN): a compare and a blend
// per register where the set has them. (The compiler takes the two-register
// vectors' own selects apart lane by lane.)
[[gnu::always_inline]] inline VD ifGreater(VD a, VD b, VD x, VD y) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    return pickInHalves<__m512d>(a, b, x, y, [](__m512d p, __m512d q, __m512d s, __m512d t) {
        return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(p, q, _CMP_GT_OQ), t, s);
    });
#elif defined(__AVX__) && VARNHOLT_LANES == 8
    return pickInHalves<__m256d>(a, b, x, y, [](__m256d p, __m256d q, __m256d s, __m256d t) {
        return _mm256_blendv_pd(t, s, _mm256_cmp_pd(p, q, _CMP_GT_OQ));
    });
#else
    return a > b ? x : y;
#endif
}

// A lane mask as plain integers (-1 or 0), so that it can be combined.
#define MASK(condition) ((condition) ? ::varnholt::engine::VARNHOLT_ISA::lanes::VI{} - 1 : ::varnholt::engine::VARNHOLT_ISA::lanes::VI{})

[[gnu::always_inline]] inline VF magnitude(VF v) { return reinterpret_cast<VF>(reinterpret_cast<VI>(v) & 0x7fffffff); }
[[gnu::always_inline]] inline VF maxF(VF a, VF b) { return a > b ? a : b; }
[[gnu::always_inline]] inline VF minF(VF a, VF b) { return a < b ? a : b; }

// The float square root is the correctly rounded double root rounded to
// float (the double has more than twice the float's digits).
[[gnu::always_inline]] inline VF squareRoots(VF v) {
    VF r;
    for (int t = 0; t < L; ++t) r[t] = __builtin_sqrtf(v[t]);
    return r;
}

// Lane t: table[index[t]] (the masked gathers: their unmasked form reads an
// undefined source here).
[[gnu::always_inline]] inline VF gather(const float* table, VI index) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    return reinterpret_cast<VF>(
        _mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xffff, reinterpret_cast<__m512i>(index), table, 4));
#elif defined(__AVX2__) && VARNHOLT_LANES == 8
    return reinterpret_cast<VF>(_mm256_mask_i32gather_ps(_mm256_setzero_ps(), table, reinterpret_cast<__m256i>(index),
                                                         _mm256_castsi256_ps(_mm256_set1_epi32(-1)), 4));
#else
    VF out;
    for (int t = 0; t < L; ++t) out[t] = table[index[t]];
    return out;
#endif
}

// Lane t: v[index[t]] (indices below L): one permutation where the set
// has it, lane by lane otherwise.
[[gnu::always_inline]] inline VF permuted(VF v, VI index) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    // (The two-table form: the one-table one warns of an undefined source in GCC 12.)
    const __m512 table = reinterpret_cast<__m512>(v);
    return reinterpret_cast<VF>(_mm512_permutex2var_ps(table, reinterpret_cast<__m512i>(index), table));
#elif defined(__AVX2__) && VARNHOLT_LANES == 8
    return reinterpret_cast<VF>(_mm256_permutevar8x32_ps(reinterpret_cast<__m256>(v), reinterpret_cast<__m256i>(index)));
#else
    VF out;
    for (int t = 0; t < L; ++t) out[t] = v[index[t]];
    return out;
#endif
}

// Bit t set where mask lane t is (lanes -1 or 0): one instruction where the
// set has one, lane by lane otherwise.
[[gnu::always_inline]] inline std::uint32_t bitsOf(VI mask) {
#if defined(__AVX512DQ__) && VARNHOLT_LANES == 16
    return _mm512_movepi32_mask(reinterpret_cast<__m512i>(mask));
#elif defined(__AVX__) && VARNHOLT_LANES == 8
    return static_cast<std::uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(mask)));
#else
    std::uint32_t bits = 0;
    for (int t = 0; t < L; ++t) bits |= std::uint32_t(mask[t] & 1) << t;
    return bits;
#endif
}

// Bit t set where a[t] > b[t] (false for a NaN), straight from the compare
// where the set has mask registers.
[[gnu::always_inline]] inline std::uint32_t bitsAbove(VF a, VF b) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    return _mm512_cmp_ps_mask(reinterpret_cast<__m512>(a), reinterpret_cast<__m512>(b), _CMP_GT_OQ);
#else
    return bitsOf(a > b);
#endif
}

struct LaneCoordinates {
    VF x, y, z;
    VF operator[](int m) const { return m == 0 ? x : m == 1 ? y : z; }  // as a Vector3 is read
    // Every lane: the one point.
    explicit LaneCoordinates(const analysis::Vector3& point)
        : x(broadcast(point[0])), y(broadcast(point[1])), z(broadcast(point[2])) {}
    LaneCoordinates(VF xs, VF ys, VF zs) : x(xs), y(ys), z(zs) {}
    // Lane t: the atom at position positions[t] (the masked gathers: their
    // unmasked form reads an undefined source here).
    LaneCoordinates(const ChainColumns& chain, VI positions)
        : x(gather(chain.x, positions - 1)), y(gather(chain.y, positions - 1)), z(gather(chain.z, positions - 1)) {}
    // Lane t: the atom at position positions[t]; spare lanes repeat the last.
    LaneCoordinates(const ChainColumns& chain, const std::int32_t* positions, int count) {
        if (count == L) {
            VI all;
            __builtin_memcpy(&all, positions, sizeof all);
            *this = LaneCoordinates(chain, all);
            return;
        }
        for (int t = 0; t < L; ++t) {
            int u = positions[t < count ? t : count - 1] - 1;
            x[t] = chain.x[u], y[t] = chain.y[u], z[t] = chain.z[u];
        }
    }
    // Lane t: the atom at position firstLast + t; spare lanes past `count`
    // repeat the last.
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

}  // namespace varnholt::engine::VARNHOLT_ISA::lanes
