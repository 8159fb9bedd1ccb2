// `varnholt run`: each input to its chains, each chain through its analyses, each result to its outputs.
#include "cli/run_command.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/chain_runner.hpp"
#include "cli/command_line.hpp"
#include "cli/distributed_run.hpp"
#include "cli/progress_line.hpp"
#include "cli/run_output.hpp"
#include "cli/summary_table.hpp"
#include "common/engine_settings.hpp"
#include "common/interrupts.hpp"

namespace cli {

namespace {

// The help footer of `run`, set with app.footer below.
const char* const RUNFOOTER = R"(
An input is a coordinates file in the program's own layout or a structure
file (PDB, mmCIF or mmJSON, any of them gzipped), told apart by content.
Reports go to OUT/CLASS/human and OUT/CLASS/machine (created when missing):
for a coordinates file named as the dialogue program names it (1abcA.hlx:
class helix, 1abcA.cir ...), for a structure chain as the file's base name
and the chain id (1k6p.cif chain B: whole/.../1k6pB.cir ...). With --json,
OUT/CLASS/json/1k6pB.cir.json; with --annotate, OUT/CLASS/annotated/1k6pB.cir.cif,
the C-alpha atoms with the global radius as B-factor and the f-ratio as occupancy.

An input that fails (unreadable, no such chain, too short ...) gives one line
on stderr and the run goes on; the exit status is then 1.

Examples:
  varnholt run 1k6p.cif 1o1z.pdb.gz source/1l2yA.dat
  varnholt run --chain B --fit circles --json 1k6p.cif
  varnholt run --list inputs.txt --summary summary.tsv --quiet
  varnholt run --annotate --annotate-format pdb --out out 3o5r.cif.gz

Under mpirun (builds with Open MPI) the chains are dealt out among the
processes by their expected cost, longest first (a chain that costs more than
one process's share is shared by all); with --split every chain's analysis is
shared among all of them. Lines and the summary table come out as from one
process:
  mpirun -np 4 --map-by slot:PE=8 varnholt run --threads 8 --list inputs.txt --summary summary.tsv
  mpirun -np 4 --map-by slot:PE=8 varnholt run --split --threads 8 long-chain.cif)";

// The lines straight out, the rows into the table.
class DirectOutput : public RunOutput {
public:
    // The result lines go to standard output, or to standard error when the
    // summary table takes standard output.
    DirectOutput(ProgressLine& progress, SummaryTable& summary, std::FILE* results)
        : progress_(progress), summary_(summary), results_(results) {}
    void result(const std::string& line) override {
        // The progress line is on stderr. When result lines go there too, it is removed first so
        // that a result does not follow a partly drawn progress text.
        if (results_ == stderr) progress_.clear();
        std::fprintf(results_, "%s\n", line.c_str());
        std::fflush(results_);  // a line a chain, as it comes, also into a pipe
    }
    void message(const std::string& line) override {
        // Messages always go to stderr, so the progress line is removed before each one.
        progress_.clear();
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The table drops rows when it has no file (no --summary, or after abandon).
    void row(const std::string& row) override { summary_.add(row); }

private:
    ProgressLine& progress_;
    SummaryTable& summary_;
    std::FILE* results_;
};

}  // namespace

std::function<int()> addRunCommand(CLI::App& app) {
    // Shared so that the parse callback and the returned function both keep the options alive
    // after this function returns.
    auto o = std::make_shared<RunOptions>();
    app.add_option("inputs", o->inputs, "Coordinates files and structure files")->type_name("INPUT");
    app.add_option("--list", o->listFile, "Read the inputs from FILE, one per line")->type_name("FILE");
    app.add_option("--fit", o->fit, "circles, or both: circles and spheres")
        ->check(CLI::IsMember({"circles", "both"}))
        ->capture_default_str();
    addChainSelection(app, o->chains, o->model);
    app.add_option("--out", o->out, "Folder of the report tree")->type_name("DIR")->capture_default_str();
    app.add_flag("--json", o->json, "Also one JSON file per chain and analysis");
    app.add_option("--summary", o->summary, "A table of all chains and analyses (TSV; - for standard output)")
        ->type_name("FILE.tsv");
    app.add_option("--threads", o->threads, "Worker threads (0: one per core)")
        ->check(wholeNumberFrom(0))
        ->capture_default_str();
    app.add_flag("--quiet,-q", o->quiet, "No progress line and no result lines on standard output");
    app.add_option("--class", o->classTag, "Report class of structure chains")
        ->check(CLI::IsMember({"whole", "helix"}))
        ->capture_default_str();
    app.add_flag("--annotate", o->annotate, "Also the chain with global radii as B-factors (structure inputs)");
    app.add_option("--annotate-format", o->annotateFormat, "cif or pdb")
        ->check(CLI::IsMember({"cif", "pdb"}))
        ->capture_default_str();
    app.add_flag("--annotate-all-atoms", o->annotateAllAtoms, "Annotate every atom of the chain, not only C-alpha");
    app.add_flag("--split", o->split,
                 "Under mpirun: share each chain's analysis among all processes (for chains too long for one machine)");
    app.footer(RUNFOOTER);
    // Runs once parsing has finished. A ValidationError here reaches CLI11 as a usage error. The
    // words of --fit and --annotate-format are turned into the values the run reads.
    app.callback([&app, o] {
        if (o->inputs.empty() && o->listFile.empty())
            throw CLI::ValidationError("INPUT", "give at least one input, or --list FILE");
        o->fits = o->fit == "both" ? std::vector{varnholt::Fit::Circles, varnholt::Fit::Spheres}
                                   : std::vector{varnholt::Fit::Circles};
        o->annotation = o->annotateFormat == "pdb" ? varnholt::AnnotationFormat::Pdb : varnholt::AnnotationFormat::Mmcif;
        (void)app;
    });
    // The returned function runs the command later, with the options as parsed and converted.
    return [o] { return runInputs(*o); };
}

int runInputs(const RunOptions& options) {
    // A bad kernel setting is a usage error and stops the run before any output or input.
    if (const std::optional<std::string> error = common::kernelsSettingError()) {
        std::fprintf(stderr, "varnholt: %s\n", error->c_str());
        return EXITUSAGE;
    }
#ifdef VARNHOLT_WITH_MPI
    // Under mpirun the distributed run takes over everything below, including interrupts, progress
    // and the summary table.
    if (underMpirun()) return runInputsAcrossRanks(options);
#endif
    common::watchInterrupts();
    ProgressLine progress(!options.quiet);
    SummaryTable summary(options.summary);
    // The table is opened before any input, and a failure to create it stops the run at once.
    if (summary.openError()) {
        // Asked for a table that cannot be written: stop before hours of analysis.
        std::fprintf(stderr, "%s\n", SummaryTable::cannotWrite(options.summary, summary.openError()).c_str());
        return EXITFAILED;
    }
    // Result lines go to stdout, or to stderr when the table is written to stdout (--summary -).
    DirectOutput output(progress, summary, resultLines(options));
    ChainRunner run(options, output, progress);
    // Counts every input that was tried, failed ones included. Only zero, for example an empty or
    // all-blank list with no other inputs, makes the run a usage error.
    std::int64_t inputs = 0;
    try {
        // Inputs from the command line run first, then those of the list, each in its given order.
        for (const std::string& path : options.inputs) run.input(path), ++inputs;
        if (!options.listFile.empty()) {
            // Line by line, so that a list of any length runs in the same memory.
            std::ifstream list(options.listFile);
            // An unreadable list counts as one failed input. The loop below then reads nothing
            // from the failed stream.
            if (!list) {
                run.fail(options.listFile, "cannot read the list");
                ++inputs;  // a failed input, not a usage error
            }
            // Blank lines give "" from listEntry and are skipped without being counted.
            for (std::string line; std::getline(list, line);)
                if (const std::string input = listEntry(line); !input.empty()) run.input(input), ++inputs;
        }
    } catch (const Interrupted& e) {
        const int signal = common::interruptSignal();
        progress.clear();
        // Abandoning leaves any existing table of that name as it was, since rows only went to the
        // temporary file.
        summary.abandon();
        std::fprintf(stderr, "varnholt: interrupted (%s) %s\n", common::signalName(signal), e.during.c_str());
        if (e.workLeftRunning) {  // its thread may not meet the destructors of the program's end
            std::fflush(nullptr);
            // _Exit skips destructors and atexit handlers, so buffered output is flushed by hand
            // first.
            std::_Exit(common::interruptedStatus(signal));
        }
        return common::interruptedStatus(signal);
    }
    progress.clear();
    if (inputs == 0) {  // as if none were given
        summary.abandon();
        std::fprintf(stderr, "varnholt: run: no input (the list %s names none)\n", options.listFile.c_str());
        return EXITUSAGE;
    }
    // A table that could not be given its name counts as a failure, so the exit status becomes 1.
    if (!summary.finish()) run.fail(options.summary, "the summary table could not be written");
    return run.failures() > 0 ? EXITFAILED : 0;
}

std::FILE* resultLines(const RunOptions& options) { return options.summary == "-" ? stderr : stdout; }

std::string listEntry(std::string line) {
    // Drops the carriage return that lines of a CRLF file keep after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, line.find_first_not_of(" \t"));
    // For an all-blank line the erase above has already emptied it. find_last_not_of then gives
    // npos, and npos + 1 wraps to 0, so erase(0) leaves "" unchanged.
    line.erase(line.find_last_not_of(" \t") + 1);
    return line;
}

}  // namespace cli
