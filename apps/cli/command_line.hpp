// The command line: a table of subcommands, each with its options, parsed with CLI11.
#pragma once

namespace cli {

// Exit status: 0 done, 1 when an input failed, 2 for a usage error.
int runCommandLine(int argc, char** argv);

inline constexpr int EXITFAILED = 1;
inline constexpr int EXITUSAGE = 2;

}  // namespace cli
