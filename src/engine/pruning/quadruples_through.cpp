// Enumerating and counting the quadruples through an atom, in sweep order.
#include "engine/pruning/quadruples_through.hpp"

namespace varnholt::engine {

namespace {

std::int64_t choose(std::int64_t m, int r) {
    if (m < r) return 0;
    std::int64_t c = 1;
    for (int t = 0; t < r; ++t) c = c * (m - t) / (t + 1);
    return c;
}

}  // namespace

RowsThrough::RowsThrough(int n, int x, int first) : n_(n), x_(x) { startFirstAtom(first); }

void RowsThrough::startFirstAtom(int i) {
    i_ = i;
    secondHalf_ = false;
    if (i < x_) {
        j_ = i + 1;   // rows (i, j, ., x) and (i, j, x, .) while j < x
        k_ = x_ + 1;  // then rows (i, x, k, .)
    } else {
        j_ = x_ + 1;  // rows (x, j, k, .)
        k_ = j_ + 1;
    }
}

void RowsThrough::skipBefore(const Quadruple& after) {
    if (after[0] < i_) return;
    startFirstAtom(after[0]);
    if (i_ > x_) return;
    if (i_ == x_) {
        j_ = after[1], k_ = after[2];  // the rows (x, j, k, .) from after's own
    } else if (after[1] < x_) {
        j_ = after[1];  // the two rows of after's own second atom, and on
    } else if (after[1] == x_) {
        j_ = x_, k_ = after[2];  // the rows (i, x, k, .) from after's own
    } else {
        startFirstAtom(i_ + 1);  // every row (i, ...) through x is before after
    }
}

// In sweep order, for a first atom i < x: for each j < x the rows
// (i, j, k, x) over k and then (i, j, x, l) over l; then (i, x, k, l) over l
// for each k. For i = x: (x, j, k, l) over l for each j < k.
bool RowsThrough::next(QuadrupleRow& row) {
    for (;;) {
        if (i_ > x_) return false;
        if (i_ < x_ && j_ < x_) {
            const int j = j_;
            if (!secondHalf_) {
                secondHalf_ = true;
                if (j + 1 < x_) {
                    row = {{i_, j, 0, x_}, 2, j + 1, x_ - 1};
                    return true;
                }
                continue;
            }
            secondHalf_ = false;
            ++j_;
            if (x_ < n_) {
                row = {{i_, j, x_, 0}, 3, x_ + 1, n_};
                return true;
            }
            continue;
        }
        const int second = i_ < x_ ? x_ : j_;
        if (k_ < n_) {
            row = {{i_, second, k_, 0}, 3, k_ + 1, n_};
            ++k_;
            return true;
        }
        if (i_ == x_ && second < n_ - 1) {
            ++j_;
            k_ = j_ + 1;
            continue;
        }
        startFirstAtom(i_ + 1);
    }
}

RowsThroughAfter::RowsThroughAfter(int n, int x, const Quadruple& after)
    : rows_(n, x), after_(after), all_(after[0] == 0) {
    if (!all_) rows_.skipBefore(after);
}

// A row's quadruples run in sweep order, so only its start may need cutting.
bool RowsThroughAfter::next(QuadrupleRow& row) {
    while (rows_.next(row)) {
        if (all_) return true;
        if (!(after_ < row.at(row.to))) continue;
        while (!(after_ < row.at(row.from))) ++row.from;
        return true;
    }
    return false;
}

void quadruplesThroughAfter(int n, int x, const Quadruple& after, const std::function<void(const Quadruple&)>& visit,
                            bool consecutiveToo) {
    RowsThroughAfter rows(n, x, after);
    QuadrupleRow row;
    while (rows.next(row))
        for (int t = row.from; t <= row.to; ++t) {
            const Quadruple q = row.at(t);
            if (q[3] - q[0] == 3 && !consecutiveToo) continue;
            visit(q);
        }
}

std::int64_t countThroughAfter(int n, int x, const Quadruple& after) {
    if (after[0] == 0) return choose(n - 1, 3);
    const int i = after[0], j = after[1], k = after[2];
    // Closed forms for the first atoms after `after`'s,
    std::int64_t count = 0;
    for (int first = i + 1; first <= x; ++first) count += first == x ? choose(n - x, 3) : choose(n - first - 1, 2);
    // for its own first atom with a later second atom,
    for (int second = j + 1; second <= n; ++second) {
        if (i == x || second == x) {
            count += choose(n - second, 2);
        } else if (second < x) {
            count += n - second - 1;  // x third or last
        }
    }
    // for its own first two atoms with a later third atom,
    const bool xBefore = i == x || j == x;
    for (int third = k + 1; third <= n; ++third) {
        if (xBefore || third == x) {
            count += n - third;
        } else if (third < x) {
            count += 1;  // x last
        }
    }
    // and for its own first three with a later last atom.
    if (xBefore || k == x) {
        count += n - after[3];
    } else if (after[3] < x) {
        count += 1;
    }
    return count;
}

}  // namespace varnholt::engine
