// The problem triples of a sweep: every one counted, the first few kept in
// sweep order. A chain can have tens of millions of them (an ideal helix of
// 3,000 atoms has 68.6 million), which no one reads and no memory holds.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "varnholt/analysis.hpp"

namespace varnholt::analysis {

struct ProblemLog {
    std::vector<ProblemTriple> first;  // the first ones in sweep order, at most `kept`
    std::int64_t count = 0;            // all of them
    std::size_t kept = std::numeric_limits<std::size_t>::max();

    void add(const ProblemTriple& p) {
        if (first.size() == std::size_t(count) && first.size() < kept) first.push_back(p);
        ++count;
    }
    // Those of the next stretch of the sweep. Once one was dropped, none that
    // follows it can be kept: the kept ones are the first ones.
    void appendLater(const ProblemLog& later) {
        kept = std::min(kept, later.kept);
        if (first.size() > kept) first.resize(kept);
        if (first.size() == std::size_t(count))
            for (const ProblemTriple& p : later.first) {
                if (first.size() >= kept) break;
                first.push_back(p);
            }
        count += later.count;
    }
};

}  // namespace varnholt::analysis
