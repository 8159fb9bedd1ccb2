// `varnholt convert`: protein chains of a structure file written as coordinates files.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>  // CLI11, which parses the command line

namespace cli {

struct ConvertOptions {
    std::string structure;
    std::vector<std::string> chains;  // none: every protein chain
    int model = 1;
    std::string output;               // a file for one chain, or a folder; "" for BASECHAIN.dat here
};

std::function<int()> addConvertCommand(CLI::App& app);

int convertStructure(const ConvertOptions& options);

}  // namespace cli
