// Enumerating and counting the quadruples through an atom after a given one.
#include "engine/pruning/quadruples_through.hpp"

#include <algorithm>

namespace varnholt::engine {

namespace {

std::int64_t choose(std::int64_t m, int r) {
    if (m < r) return 0;
    std::int64_t c = 1;
    for (int t = 0; t < r; ++t) c = c * (m - t) / (t + 1);
    return c;
}

// The quadruples (i, j, ., .) containing x, j >= jFrom, in sweep order, for
// one first atom i <= x.
template <class Visit>
void block(int n, int x, int i, int jFrom, Visit&& visit) {
    if (i == x) {
        for (int j = std::max(x + 1, jFrom); j <= n; ++j)
            for (int k = j + 1; k <= n; ++k)
                for (int l = k + 1; l <= n; ++l) visit(Quadruple{i, j, k, l});
        return;
    }
    for (int j = std::max(i + 1, jFrom); j <= n; ++j) {
        if (j < x) {
            for (int k = j + 1; k < x; ++k) visit(Quadruple{i, j, k, x});
            for (int l = x + 1; l <= n; ++l) visit(Quadruple{i, j, x, l});
        } else if (j == x) {
            for (int k = x + 1; k <= n; ++k)
                for (int l = k + 1; l <= n; ++l) visit(Quadruple{i, x, k, l});
        } else {
            break;
        }
    }
}

}  // namespace

void quadruplesThroughAfter(int n, int x, const Quadruple& after, const std::function<void(const Quadruple&)>& visit,
                            bool consecutiveToo) {
    const int first = after[0] == 0 ? 1 : after[0];
    // Before `after` only its own first and second atoms need a look.
    for (int i = first; i <= x; ++i)
        block(n, x, i, i == after[0] ? after[1] : 0, [&](const Quadruple& q) {
            if (after[0] != 0 && !(after < q)) return;
            if (q[3] - q[0] == 3 && !consecutiveToo) return;
            visit(q);
        });
}

std::int64_t countThroughAfter(int n, int x, const Quadruple& after) {
    const int first = after[0] == 0 ? 1 : after[0];
    std::int64_t count = 0;
    for (int i = first; i <= x; ++i) {
        if (after[0] != 0 && i == after[0]) {
            block(n, x, i, after[1], [&](const Quadruple& q) { count += after < q; });
        } else {
            count += i == x ? choose(n - x, 3) : choose(n - i - 1, 2);
        }
    }
    return count;
}

}  // namespace varnholt::engine
