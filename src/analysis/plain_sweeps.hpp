// The plain sweeps: every combination in lexicographic order, one radius and
// one records update each, exactly as the analysis is defined. The fast
// engine (engine/fast_sweeps.hpp) gives the same records and is tested
// against these.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/circle_records.hpp"
#include "analysis/problem_log.hpp"
#include "analysis/sphere_records.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"

namespace varnholt::analysis {

// What a sweep notes besides the records.
struct SweepLog {
    ProblemLog problems;  // in sweep order
    std::int64_t degenerate = 0;
};

// Called after each row of combinations with the number of combinations in it.
using RowDone = std::function<void(std::int64_t combinations)>;

// `histogram` is null in a first run; a statistics run counts every radius
// into it relative to `thickness`.
void circleSweepPlain(const std::vector<Atom>& atoms, CircleRecords& rec, Histogram* histogram, float thickness,
                      SweepLog& log, const RowDone& rowDone);
// The problem triples of the circle sweep alone, in sweep order.
void problemTriplesInOrder(const std::vector<Atom>& atoms, const std::function<void(const ProblemTriple&)>& visit);
void sphereSweepPlain(const std::vector<Atom>& atoms, SphereRecords& rec, Histogram* histogram, float thickness,
                      SweepLog& log, const RowDone& rowDone);

}  // namespace varnholt::analysis
