// Which triples of a circle sweep change none of a piece's records in the
// end, so that they only count in the last histogram bin.
#pragma once
#include <algorithm>
#include <limits>
#include <vector>

#include "engine/histogram_tally.hpp"
#include "engine/kernels/chain_columns.hpp"
#include "engine/sweep_pieces.hpp"

namespace varnholt::engine {

// A triple (i, j, k) in the last bin changes nothing but that bin's count
// when its radius is, for each of its atoms, not below the atom's full
// memory list's last entry or its ceiling (its final list stays below that,
// however the sweep is cut into pieces), nor below the running minimum the
// triple offers to (circleMinimumOf; infinity while it is empty). Kept per
// atom and per minimum, and refreshed for the atoms of each triple that was
// taken in full.
class UnchangedCircles {
public:
    UnchangedCircles(const CirclePiece& piece, const float* ceilings, const HistogramPlan& plan, int n)
        : piece_(piece), ceilings_(ceilings), n_(n),
          known_(plan.mode != HistogramPlan::None && plan.lastBinFrom > 0.0f), lastBinFrom_(plan.lastBinFrom) {
        for (auto& f : from_) f.assign(n + MAXLANES, inf());
        for (int a = 1; a <= n; ++a) refreshAtom(a);
    }

    bool known() const { return known_; }  // else nothing is unchanged

    void startRow(int i, int j) {
        i_ = i, j_ = j;
        refreshRow();
    }

    // What triple (i, j, k) of the row must reach.
    float threshold(int k) const {
        const int m = int(circleMinimumOf(i_, j_, k));
        return std::max(row_[m], from_[m][k - 1]);
    }

    // The thresholds of the batch of lanes from k0 on as the circle
    // certificate takes them: lane t's is max(row, lanes[t]).
    const float* batch(int k0, float& row) {
        if (k0 > j_ + 1) {  // past the row's first lane all offer to the same minimum
            const int m = int(circleMinimumOf(i_, j_, k0));
            row = row_[m];
            return from_[m].data() + (k0 - 1);
        }
        for (int t = 0; t < MAXLANES; ++t) first_[t] = threshold(std::min(k0 + t, n_));
        row = 0.0f;
        return first_;
    }

    // After the records of triple (i, j, k) of the row were touched.
    void changed(int k) {
        for (int a : {i_, j_, k}) refreshAtom(a);
        refreshRow();
    }

private:
    // from_ and row_ by circleMinimumOf.
    static constexpr int NONE = int(CircleMinimum::NONE), SEPARATED = int(CircleMinimum::SEPARATED),
                         MIXED = int(CircleMinimum::MIXED);
    static float inf() { return std::numeric_limits<float>::infinity(); }

    void refreshAtom(int a) {
        const float last = piece_.memory.lastEntry[a - 1], ceiling = ceilings_[a - 1];
        const float memory = last == 0.0f ? ceiling : std::min(last, ceiling);
        const auto withMinimum = [&](float v) { return v == 0.0f ? inf() : std::max(memory, v); };
        from_[NONE][a - 1] = memory;
        from_[SEPARATED][a - 1] = withMinimum(piece_.separated.value[a - 1]);
        from_[MIXED][a - 1] = withMinimum(piece_.mixed.value[a - 1]);
    }

    void refreshRow() {
        for (int m = 0; m < 3; ++m)
            row_[m] = known_ ? std::max({lastBinFrom_, from_[m][i_ - 1], from_[m][j_ - 1]}) : inf();
    }

    const CirclePiece& piece_;
    const float* ceilings_;
    const int n_;
    const bool known_;
    const float lastBinFrom_;
    std::vector<float> from_[3];
    float row_[3] = {};
    float first_[MAXLANES] = {};
    int i_ = 0, j_ = 0;
};

}  // namespace varnholt::engine
