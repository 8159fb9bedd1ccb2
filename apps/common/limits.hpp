// The limits a front end says before they bite: the time a long sweep will
// take, the memory a chain needs, the coordinates the analysis can use.
#pragma once
#include <optional>
#include <string>

#include "varnholt/analysis.hpp"

namespace common {

// One line for stderr when the analysis is expected to take more than a few
// minutes: "LABEL: the sphere analysis of 2000 atoms visits 6.6e+11 quadruples, about 25 minutes on 8 threads"
// (on 4 processes of 8 threads, for an analysis shared among `processes`).
std::optional<std::string> longSweepNotice(const std::string& label, int atoms, varnholt::Fit fit,
                                           const varnholt::Options& options, int processes = 1);

// Why the analysis of a chain of this length cannot fit in the memory the
// process may use; nothing when it fits.
std::optional<std::string> memoryShortage(int atoms, varnholt::Fit fit, const varnholt::Options& options);

// The bytes the process may still claim: the least of the memory the system
// has available, the address-space limit and the control group's limit.
double availableMemory();

}  // namespace common
