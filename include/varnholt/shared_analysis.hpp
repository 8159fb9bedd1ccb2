// One analysis shared among cooperating processes (for example the ranks of
// an MPI job): each sweeps a range of first atoms with its own threads, and
// the first merges the ranges' records in order, exactly as one process
// merges its threads' pieces.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "varnholt/analysis.hpp"

namespace varnholt {

// How the processes talk; the library itself starts none and sends nothing.
class Collective {
public:
    virtual ~Collective() = default;
    virtual int rank() const = 0;  // 0 for the process that gathers
    virtual int size() const = 0;
    // Every process hands its bytes; process 0 receives them all, in rank
    // order, the others nothing.
    virtual std::vector<std::string> gather(const std::string& mine) = 0;
    // Process 0's bytes, handed to every process.
    virtual std::string broadcast(const std::string& fromRoot) = 0;
};

// Every process calls it with the same chain, fit and options but its own
// thread count and progress callback. Process 0 returns the result, the same
// bit for bit as analyse() gives; the others return nothing. The plain
// engine runs on process 0 alone.
std::optional<Result> analyseShared(const Chain& chain, Fit fit, const Options& options, Collective& collective);

}  // namespace varnholt
