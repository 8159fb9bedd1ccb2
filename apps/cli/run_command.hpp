// `varnholt run`: chains of coordinates files and structure files through the
// analyses, with reports, JSON, annotated structures and a summary table.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>  // CLI11, which parses the command line

#include "varnholt/analysis.hpp"
#include "varnholt/structure_file.hpp"

namespace cli {

// The options as given; the words of --fit and --annotate-format are read
// into what they choose once, when the command line is parsed.
struct RunOptions {
    std::vector<std::string> inputs;
    std::string listFile;
    std::string fit = "both";            // circles, or circles and spheres
    std::vector<varnholt::Fit> fits{varnholt::Fit::Circles, varnholt::Fit::Spheres};  // what --fit chooses
    std::vector<std::string> chains;     // author chain ids; none: every protein chain
    int model = 1;
    std::string out = "results";
    bool json = false;
    std::string summary;                 // a TSV file, "-" for standard output
    int threads = 0;                     // 0: one per core
    bool quiet = false;
    std::string classTag = "whole";      // the class of structure chains
    bool annotate = false;
    std::string annotateFormat = "cif";
    varnholt::AnnotationFormat annotation = varnholt::AnnotationFormat::Mmcif;  // what --annotate-format chooses
    bool annotateAllAtoms = false;
    bool split = false;                  // under mpirun: every chain's analysis shared among all processes
};

// Adds the options of `run` to its app; the function returned runs it.
std::function<int()> addRunCommand(CLI::App& app);

// Runs the inputs in order; exit status 0, or 1 when an input failed.
int runInputs(const RunOptions& options);

// A line of a list file as an input: without its line end and the blanks around; "" to skip.
std::string listEntry(std::string line);

// Where the result lines go: standard output, or standard error when the
// summary table takes standard output.
std::FILE* resultLines(const RunOptions& options);

}  // namespace cli
