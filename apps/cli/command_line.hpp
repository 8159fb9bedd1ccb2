// The command line: a table of subcommands, each with its options, parsed with CLI11.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>  // CLI11, which parses the command line

namespace cli {

// Exit status: 0 done, 1 when an input failed, 2 for a usage error.
int runCommandLine(int argc, char** argv);

// The parse alone: what runs the chosen subcommand, or, when there is nothing
// to run (help, version, a usage error), the exit status. Prints help and
// usage errors as the program does; touches no file.
struct ParsedCommandLine {
    std::function<int()> run;
    int status = 0;
};
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// The options that pick chains of a structure file, alike in every subcommand.
void addChainSelection(CLI::App& app, std::vector<std::string>& chains, int& model);

// Accepts a whole number from `lowest` up, and says so of anything else.
CLI::Validator wholeNumberFrom(int lowest);

inline constexpr int EXITFAILED = 1;
inline constexpr int EXITUSAGE = 2;

}  // namespace cli
