// Lanes waiting in the rows kernel for a certificate: their rows' constants
// by slot, and the queues that fill whole batches across rows; for the
// kernel files only (see lanes.hpp).
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/pruning/row_constants.hpp"

namespace varnholt::engine::VARNHOLT_ISA {

using namespace lanes;

namespace {

// The constants of the rows whose lanes wait in the queues of sphereSkipRows,
// by slot: the row's third atom's position modulo ROWSLOTS, so that a whole
// batch of rows fills consecutive slots (written by the rows kernel).
constexpr int ROWSLOTS = 32;
static_assert(ROWSLOTS >= THIRDRUN, "the rows of a run hold slots at once");
static_assert(THIRDRUN % L == 0, "a run of third atoms is made of whole batches");
static_assert(ROWSLOTS % L == 0, "a whole batch of rows takes consecutive slots");
struct RowSlots {
    float dAC[ROWSLOTS], dBC[ROWSLOTS], dFixedLow[ROWSLOTS], nx[ROWSLOTS], ny[ROWSLOTS], nz[ROWSLOTS],
        nLength[ROWSLOTS];
    float x[ROWSLOTS], y[ROWSLOTS], z[ROWSLOTS];  // the row's third atom
    float floor[ROWSLOTS];                         // what its skipped quadruples reach (rowFloor)
};

// Lane t: table[slot[t]] (slots below ROWSLOTS).
static_assert(ROWSLOTS == 32, "a lookup reads two vectors of 16 with AVX-512");
template <class T>
[[gnu::always_inline]] inline auto lookup(const T* table, VI slot) {
    using Lanes = std::conditional_t<std::is_same_v<T, float>, VF, VI>;
    Lanes out;
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
    const __m512i low = _mm512_loadu_si512(table), high = _mm512_loadu_si512(table + 16);
    const __m512i picked = _mm512_permutex2var_epi32(low, reinterpret_cast<__m512i>(slot), high);
    __builtin_memcpy(&out, &picked, sizeof out);
#elif defined(__AVX2__) && VARNHOLT_LANES == 8
    // Each quarter of the table permuted by the slots' low three bits, then
    // their bits 3 and 4 (moved to the sign, which the blends read) pick the quarter.
    const __m256i index = reinterpret_cast<__m256i>(slot);
    __m256 quarter[4];
    for (int q = 0; q < 4; ++q)
        quarter[q] = _mm256_permutevar8x32_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(table) + 8 * q), index);
    const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28)),
                 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(index, 27));
    const __m256 picked = _mm256_blendv_ps(_mm256_blendv_ps(quarter[0], quarter[1], bit3),
                                           _mm256_blendv_ps(quarter[2], quarter[3], bit3), bit4);
    __builtin_memcpy(&out, &picked, sizeof out);
#else
    for (int t = 0; t < L; ++t) out[t] = table[slot[t]];
#endif
    return out;
}

// The slot of each lane's row, from its row (its third atom's position).
[[gnu::always_inline]] inline VI slotsOf(VI rows) { return rows & (ROWSLOTS - 1); }

// Each lane's row's third atom, by the lanes' slots.
[[gnu::always_inline]] inline LaneCoordinates thirdAtoms(const RowSlots& s, VI slot) {
    return LaneCoordinates(lookup(s.x, slot), lookup(s.y, slot), lookup(s.z, slot));
}

// Each lane's row, found by its third atom's position: that atom C, and
// the constants RowConstants holds for one row. Those that follow from A,
// B, C and the three distances alone are formed here as rowConstantLanes
// forms them (rowScales): the same floats, fewer lookups.
struct LaneRows {
    LaneCoordinates C;
    float dAB;
    VF dAC, dBC, dFixedLow, sFixed, zAB_AC, zAB_BC, zAC_BC, nx, ny, nz, nLength, fx, fy, fz;
    [[gnu::always_inline]] LaneRows(const RowSlots& s, VI rows, const Vector3& A, const Vector3& B, float ab)
        : LaneRows(s, A, B, ab, slotsOf(rows)) {}

private:
    [[gnu::always_inline]] LaneRows(const RowSlots& s, const Vector3& A, const Vector3& B, float ab, VI slot)
        : C(thirdAtoms(s, slot)), dAB(ab), dAC(lookup(s.dAC, slot)), dBC(lookup(s.dBC, slot)),
          dFixedLow(lookup(s.dFixedLow, slot)), nx(lookup(s.nx, slot)), ny(lookup(s.ny, slot)),
          nz(lookup(s.nz, slot)), nLength(lookup(s.nLength, slot)) {
        auto maxS = [](VF a, VF b) { return a < b ? b : a; };
        const RowScales<VF> scales = rowScales(broadcast(ab), dAC, dBC);
        sFixed = scales.sFixed, zAB_AC = scales.zAB_AC, zAB_BC = scales.zAB_BC, zAC_BC = scales.zAC_BC;
        fx = maxS(maxS(broadcast(std::fabs(A[0])), broadcast(std::fabs(B[0]))), magnitude(C.x));
        fy = maxS(maxS(broadcast(std::fabs(A[1])), broadcast(std::fabs(B[1]))), magnitude(C.y));
        fz = maxS(maxS(broadcast(std::fabs(A[2])), broadcast(std::fabs(B[2]))), magnitude(C.z));
    }
};

// A lane's last atom and its row (its third atom's position) in one number,
// so that a queue stores one vector for both (the pruning keeps chains below
// 2^15 atoms).
constexpr int LASTBITS = 16;
constexpr std::int32_t LASTMASK = (1 << LASTBITS) - 1;
[[gnu::always_inline]] inline VI keysOf(VI rows, VI lasts) { return rows << LASTBITS | lasts; }
[[gnu::always_inline]] inline VI lastsOf(VI keys) { return keys & LASTMASK; }
[[gnu::always_inline]] inline VI rowsOf(VI keys) { return keys >> LASTBITS; }

// Lanes waiting in sphereSkipRows for a step (see there), in order, by their
// keys (keysOf). Each lane carries `FLOATS` numbers besides: none on the way
// to the tight certificate, the tight certificate's bounds on the way to
// exact det Z. Every visited batch appends to the first queue, every batch
// of the tight certificate to the second, so they store as little as they
// can: a full batch gathers its coordinates and thresholds again. Room for
// BATCHES batches of lanes.
#if defined(__AVX2__) && VARNHOLT_LANES == 8
// For each mask of 8 lanes, the positions of its lanes set, in order (then
// zeros): the permutation that gathers them at the front.
struct CompressOrder {
    std::uint8_t order[256][8];
};
constexpr CompressOrder compressOrder() {
    CompressOrder c{};
    for (int bits = 0; bits < 256; ++bits)
        for (int t = 0, at = 0; t < 8; ++t)
            if (bits >> t & 1) c.order[bits][at++] = static_cast<std::uint8_t>(t);
    return c;
}
constexpr CompressOrder COMPRESSORDER = compressOrder();
#endif

template <int FLOATS, int BATCHES = 2>
struct Queue {
    using Carried = std::array<VF, FLOATS>;
    std::int32_t key[BATCHES * L];
    std::array<std::array<float, BATCHES * L>, FLOATS> carried;
    int count = 0;
    int rowAt(int t) const { return key[t] >> LASTBITS; }  // as rowsOf and lastsOf, of lane t waiting
    // The earliest row with a lane waiting (count > 0). The rows of a run
    // hand on their lanes ball group by ball group, so a later row's lane
    // can wait ahead of an earlier row's.
    int oldestRow() const {
        int oldest = rowAt(0);
        for (int t = 1; t < count; ++t) oldest = std::min(oldest, rowAt(t));
        return oldest;
    }
    int lastAt(int t) const { return key[t] & LASTMASK; }
    // Appends the lanes set in `bits`, in order.
    [[gnu::always_inline]] void append(std::uint32_t bits, VI keys, const Carried& values) {
#if defined(__AVX512F__) && VARNHOLT_LANES == 16
        // The lanes set compressed to the front in a register and stored
        // whole, as below: a compressing store to memory is microcoded on
        // some processors (AMD's): some 5 % of a 115-atom analysis there.
        static_assert(BATCHES >= 3, "whole stores need a batch of room past the lanes held");
        const int at = count;  // in a register: the stores below might alias `count`
        auto put = [&](auto* to, auto lanes) {
            _mm512_storeu_si512(to + at, _mm512_maskz_compress_epi32(bits, reinterpret_cast<__m512i>(lanes)));
        };
        put(key, keys);
        for (int f = 0; f < FLOATS; ++f) put(carried[f].data(), values[f]);
        count += std::popcount(bits);
#elif defined(__AVX2__) && VARNHOLT_LANES == 8
        // The lanes set moved to the front by a permutation from a table and
        // stored whole: the lanes past them land in the room after the lanes
        // held (never more than BATCHES - 1 batches before an append), where
        // later appends overwrite them.
        static_assert(BATCHES >= 3, "whole stores need a batch of room past the lanes held");
        const int at = count;
        const __m256i order =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(COMPRESSORDER.order[bits & 0xff])));
        auto put = [&](auto* to, auto lanes) {
            const __m256i moved = _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(lanes), order);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), moved);
        };
        put(key, keys);
        for (int f = 0; f < FLOATS; ++f) put(carried[f].data(), values[f]);
        count += std::popcount(bits);
#else
        for (std::uint32_t m = bits; m != 0; m &= m - 1) {
            const int t = __builtin_ctz(m);
            key[count] = keys[t];
            for (int f = 0; f < FLOATS; ++f) carried[f][count] = values[f][t];
            ++count;
        }
#endif
    }
    // The first L (spare lanes repeat the last); returns how many are
    // real and drops them from the queue, which must not be empty.
    [[gnu::always_inline]] int take(VI index, VI& keys, Carried& values) {
        const int n = std::min(count, L);
        const VI spare = index >= n;
        auto get = [&](auto* from, auto& lanes) {
            __builtin_memcpy(&lanes, from, sizeof lanes);
            lanes = spare ? from[n - 1] + std::remove_reference_t<decltype(lanes)>{} : lanes;
            // What is left (never more than the room past one batch) moves to the front.
            __builtin_memmove(from, from + n, (BATCHES - 1) * sizeof lanes);
        };
        get(key, keys);
        for (int f = 0; f < FLOATS; ++f) get(carried[f].data(), values[f]);
        count -= n;
        return n;
    }
};

}  // namespace

}  // namespace varnholt::engine::VARNHOLT_ISA
