// How a sweep counts its radii into the histogram: exactly, or against an
// upper bound of the thickness while the thickness is not yet known, keeping
// aside the radii that bound does not place for good. Counts of pieces add.
#pragma once
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/histogram_bin.hpp"
#include "varnholt/analysis.hpp"

namespace varnholt::engine {

using analysis::histogramBin;

// The plan of one sweep.
struct HistogramPlan {
    enum Mode { None, Exact, Bounded } mode = None;
    HistogramPlan() = default;
    HistogramPlan(Mode m, float t) : mode(m), thickness(t), lastBinFrom(firstOfLastBin(t)) {}
    // Exact: the thickness. Bounded: an upper bound of the thickness; the
    // bin formula only grows as the thickness shrinks, so a radius in bin
    // 200 for the bound is in bin 200 for the thickness, and only the other
    // radii need keeping until the thickness is known.
    float thickness = 0.0f;
    // The bin formula never decreases with the radius (each of its steps is
    // correctly rounded), so every radius from this one on is in bin 200.
    float lastBinFrom = 0.0f;

    static float firstOfLastBin(float t) {
        std::uint32_t lo = 0, hi = 0x7f800000u;  // +0.0 .. +infinity, ordered as their bits
        while (lo < hi) {
            std::uint32_t mid = lo + (hi - lo) / 2;
            if (histogramBin(std::bit_cast<float>(mid), t) == 200)
                hi = mid;
            else
                lo = mid + 1;
        }
        float first = std::bit_cast<float>(lo);
        // No radius reaches bin 200 (a thickness that is not a positive
        // number): NaN makes every comparison fail, and each radius is binned.
        return histogramBin(first, t) == 200 ? first : std::numeric_limits<float>::quiet_NaN();
    }
};

// Kept radii are capped; past the cap the histogram needs a sweep of its own.
inline constexpr std::int64_t KEPTRADIICAP = 64 * 1024 * 1024;

// Radii kept aside, in blocks: appended in place and merged by moving whole
// blocks, so that their memory is about the radii themselves (one long array
// would double as it grows, and be copied at each merge). A piece's blocks
// start small and double up to BLOCK: most pieces of a small analysis keep
// a few hundred radii, and a 64 KB block each cost more than their sweep.
// Nearly every radius a pruned sweep computes is kept, so an append is a
// store through a cursor into the last block.
class KeptRadii {
public:
    static constexpr std::size_t FIRSTBLOCK = 256, BLOCK = 16384;

    KeptRadii() = default;
    KeptRadii(KeptRadii&& other) noexcept { *this = std::move(other); }
    KeptRadii& operator=(KeptRadii&& other) noexcept {
        blocks_ = std::move(other.blocks_), count_ = other.count_, next_ = other.next_, end_ = other.end_;
        other.blocks_.clear(), other.count_ = 0, other.next_ = other.end_ = nullptr;
        return *this;
    }

    void push_back(float R) {
        if (next_ == end_) addBlock();
        *next_++ = R;
        ++count_;
    }
    std::size_t size() const { return count_; }

    // The later radii after these; a last block less than half filled keeps only its radii.
    void append(KeptRadii& later) {
        later.closeLast();
        if (!later.blocks_.empty()) {
            Block& last = later.blocks_.back();
            if (2 * last.size < last.capacity) {
                std::unique_ptr<float[]> exact(new float[last.size]);
                std::copy_n(last.data.get(), last.size, exact.get());
                last.data = std::move(exact), last.capacity = last.size;
            }
        }
        closeLast();
        for (Block& b : later.blocks_) blocks_.push_back(std::move(b));
        count_ += later.count_;
        later.blocks_.clear(), later.count_ = 0, later.next_ = later.end_ = nullptr;
        openLast();
    }

    std::size_t blockCount() const { return blocks_.size(); }
    // Block b's radii: where they start and how many.
    std::pair<const float*, std::size_t> block(std::size_t b) const {
        const float* data = blocks_[b].data.get();
        return {data, b + 1 == blocks_.size() ? std::size_t(next_ - data) : blocks_[b].size};
    }
    template <class F>
    void forEach(F f) const {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const auto [data, size] = block(b);
            for (std::size_t t = 0; t < size; ++t) f(data[t]);
        }
    }
    std::vector<float> all() const {
        std::vector<float> out;
        out.reserve(count_);
        forEach([&](float R) { out.push_back(R); });
        return out;
    }
    void assign(const std::vector<float>& radii) {
        *this = KeptRadii();
        for (float R : radii) push_back(R);
    }

private:
    struct Block {
        std::unique_ptr<float[]> data;
        std::size_t size = 0, capacity = 0;  // size: set when the block is no longer the last
    };

    void addBlock() {
        closeLast();
        const std::size_t room = blocks_.empty() ? FIRSTBLOCK : std::min(BLOCK, 2 * blocks_.back().capacity);
        blocks_.push_back({std::unique_ptr<float[]>(new float[room]), 0, room});
        openLast();
    }
    // The last block's size from the cursor, and the cursor from it.
    void closeLast() {
        if (!blocks_.empty()) blocks_.back().size = std::size_t(next_ - blocks_.back().data.get());
    }
    void openLast() {
        if (blocks_.empty()) {
            next_ = end_ = nullptr;
            return;
        }
        Block& last = blocks_.back();
        next_ = last.data.get() + last.size, end_ = last.data.get() + last.capacity;
    }

    std::vector<Block> blocks_;
    std::size_t count_ = 0;
    float *next_ = nullptr, *end_ = nullptr;  // the free room of the last block
};

struct HistogramTally {
    Histogram counts{};
    KeptRadii kept;

    // (Inline: every radius computed passes here, most to one of the first two cases.)
    [[gnu::always_inline]] void count(const HistogramPlan& plan, float R, std::atomic<std::int64_t>& keptTotal) {
        if (R >= plan.lastBinFrom) {
            ++counts[LASTBIN - 1];
            return;
        }
        // Below the first radius of bin 200 (both numbers), the bin for the
        // bound is below 200 too: a bounded plan keeps the radius unbinned.
        if (plan.mode == HistogramPlan::Bounded && R < plan.lastBinFrom) return keep(R, keptTotal);
        countInBin(plan, R, keptTotal);
    }

    void mergeLater(HistogramTally& later) {
        for (int b = 0; b < 200; ++b) counts[b] += later.counts[b];
        kept.append(later.kept);
    }

private:
    [[gnu::noinline]] void countInBin(const HistogramPlan& plan, float R, std::atomic<std::int64_t>& keptTotal) {
        const int bin = histogramBin(R, plan.thickness);
        if (plan.mode == HistogramPlan::Exact || bin == 200)
            ++counts[bin - 1];
        else
            keep(R, keptTotal);
    }

    // Until the cap of kept radii, shared by the pieces, is passed.
    [[gnu::always_inline]] void keep(float R, std::atomic<std::int64_t>& keptTotal) {
        if (keptTotal.load(std::memory_order_relaxed) > KEPTRADIICAP) return;
        kept.push_back(R);
        if ((kept.size() & 4095) == 0) keptTotal.fetch_add(4096, std::memory_order_relaxed);
    }
};

// The kept radii counted into `histogram` against the thickness. Many of
// them (a 220-atom chain keeps about half a million) are shared among up to
// `threads` threads by whole blocks, each counting into bins of its own.
void countKept(const KeptRadii& kept, float thickness, int threads, Histogram& histogram);

}  // namespace varnholt::engine
