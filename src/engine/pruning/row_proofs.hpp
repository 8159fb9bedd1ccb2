// The rows kernel asked to prove that the quadruples of rows through an
// atom reach one bound, for the passes that compute an atom's records again.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/kernel_set.hpp"
#include "engine/pruning/certificates.hpp"
#include "engine/pruning/pruning_plan.hpp"
#include "engine/pruning/quadruples_through.hpp"

namespace varnholt::engine {

// The rows kernel with one bound as every quadruple's threshold: a
// quadruple it skips is not degenerate and computes to a radius at or above
// the bound. Rows whose last atom varies go to it several of one pair at
// once; rows whose third atom varies (the atom is the last) one quadruple
// per row of the kernel.
class RowProofs {
public:
    // `plan` as planOneThreshold gives it (every ceiling 0), enabled, and
    // a finite bound.
    RowProofs(const ChainColumns& chain, const KernelSet& kernels, const SpherePruning& plan, float bound)
        : chain_(chain),
          kernels_(kernels),
          rules_{bound, plan.ceilingAbove.data(), plan.chain, plan.blocks(), &pair_} {}

    // The bound of the calls from now on (finite).
    void setBound(float bound) { rules_.lastBinFrom = bound; }

    // The rows rows[first, end) that the kernel decides in one call, and the
    // last atoms it may leave there (`room`): of one pair,
    // consecutive third atoms, one last atom, and each but the first
    // starting right after its third atom, leaving at most `most` (unless
    // one row has more); or the one row whose third atom varies.
    struct Run {
        std::size_t first, end;
        std::int64_t room;
    };
    Run runFrom(const std::vector<QuadrupleRow>& rows, std::size_t first, std::int64_t most) const {
        const QuadrupleRow& r = rows[first];
        Run run{first, first + 1, r.slot == 3 ? r.to - r.fixed[2] : r.size()};
        for (; r.slot == 3 && run.end < rows.size(); ++run.end) {
            const QuadrupleRow& next = rows[run.end];
            if (next.slot != 3 || next.fixed[0] != r.fixed[0] || next.fixed[1] != r.fixed[1] ||
                next.fixed[2] != rows[run.end - 1].fixed[2] + 1 || next.to != r.to ||
                next.from != next.fixed[2] + 1 || run.room + next.size() > most)
                break;
            run.room += next.size();
        }
        return run;
    }
    // Calls left(row, t) in order for the quadruples row.at(t) of the run's
    // rows not skipped; stops where it returns false, and returns false then.
    template <class Left>
    bool decide(const std::vector<QuadrupleRow>& rows, const Run& run, Left left) {
        const std::size_t first = run.first, end = run.end;
        const QuadrupleRow& r = rows[first];
        const int i = r.fixed[0], j = r.fixed[1];
        std::int64_t byGroups = 0;
        if (r.slot == 2) {  // the kernel's rows k = from .. to, each holding (i, j, k, x) alone
            reserve(std::size_t(run.room), std::size_t(r.size()));
            kernels_.sphereSkipRows(chain_, i, j, r.from, r.to, r.fixed[3], true, rules_, rest_.data(),
                                    restRows_.data(), byGroups);
            for (int k = r.from; k <= r.to; ++k)
                if (restRows_[k - r.from].count > 0 && !left(r, k)) return false;
            return true;
        }
        const int firstRow = r.fixed[2], lastRow = rows[end - 1].fixed[2];
        reserve(std::size_t(run.room), end - first);
        kernels_.sphereSkipRows(chain_, i, j, firstRow, lastRow, r.to, false, rules_, rest_.data(), restRows_.data(),
                                byGroups);
        for (std::size_t row = first; row < end; ++row) {
            const RowRest& kept = restRows_[row - first];
            for (int t = 0; t < kept.count; ++t)
                if (const int l = rest_[kept.from + t]; l >= rows[row].from && !left(rows[row], l)) return false;
        }
        return true;
    }

private:
    void reserve(std::size_t rest, std::size_t rows) {
        if (rest_.size() < rest) rest_.resize(rest);
        if (restRows_.size() < rows) restRows_.resize(rows);
    }
    const ChainColumns chain_;
    const KernelSet& kernels_;
    BallsOfPair pair_;
    SkipRules rules_;
    std::vector<std::int32_t> rest_;
    std::vector<RowRest> restRows_;
};

}  // namespace varnholt::engine
