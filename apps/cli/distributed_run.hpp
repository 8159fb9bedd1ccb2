// `varnholt run` under mpirun: the chains of all inputs shared among the
// processes by expected cost, or (--split) every chain's analysis shared
// among all of them; the first process gives out the lines and the summary
// table in input order, as one process would.
#pragma once
#include "cli/run_command.hpp"

namespace cli {

// Whether the program was started by mpirun (its environment says so).
bool underMpirun();

// Runs the inputs across the processes of the job; every process returns
// the run's exit status. Only in builds with Open MPI.
int runInputsAcrossRanks(const RunOptions& options);

}  // namespace cli
