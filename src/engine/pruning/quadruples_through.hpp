// The quadruples through one atom, in sweep order: those that follow a given
// quadruple (what the repair of a non-local minimum computes again), and all
// of them row by row (what a recomputed memory list takes).
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace varnholt::engine {

using Quadruple = std::array<std::int32_t, 4>;

// Quadruples that differ only in one position, running over an interval:
// at(t) is `fixed` with position `slot` set to t, for t = from .. to.
struct QuadrupleRow {
    Quadruple fixed;
    int slot;
    int from, to;  // inclusive
    std::int64_t size() const { return to - from + 1; }
    Quadruple at(int t) const {
        Quadruple q = fixed;
        q[slot] = t;
        return q;
    }
};

// The quadruples containing atom x whose first atom is at least `first`, as
// rows in sweep order (consecutive quadruples included); a row is never
// empty. Resumable: next() hands out one row at a time.
class RowsThrough {
public:
    RowsThrough(int n, int x, int first = 1);
    // Skips rows that come wholly before `after` (not always all of them).
    void skipBefore(const Quadruple& after);
    bool next(QuadrupleRow& row);  // false at the end

private:
    void startFirstAtom(int i);
    int n_, x_, i_, j_ = 0, k_ = 0;
    bool secondHalf_ = false;  // of the rows (i, j, ., .) with j < x
};

// The rows through atom x that hold quadruples after `after` in sweep order
// (all of them when after[0] == 0), the first one cut to start after it.
class RowsThroughAfter {
public:
    RowsThroughAfter(int n, int x, const Quadruple& after);
    bool next(QuadrupleRow& row);  // false at the end

private:
    RowsThrough rows_;
    Quadruple after_;
    bool all_;
};

// Calls visit(q) for every non-consecutive quadruple containing atom x that
// comes after `after` in sweep order (all of them when after[0] == 0), in
// sweep order; the consecutive ones too where asked.
void quadruplesThroughAfter(int n, int x, const Quadruple& after, const std::function<void(const Quadruple&)>& visit,
                            bool consecutiveToo = false);

// How many quadruples quadruplesThroughAfter would visit (consecutive ones
// included).
std::int64_t countThroughAfter(int n, int x, const Quadruple& after);

}  // namespace varnholt::engine
