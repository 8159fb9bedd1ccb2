// One input of `varnholt run` at a time: its chains found, each through the
// analyses, each result to its reports, JSON, annotated structure, summary
// row and result line; a failure to one line, and on with the next.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/progress_line.hpp"
#include "cli/run_command.hpp"
#include "cli/run_output.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/shared_analysis.hpp"

namespace cli {

// A signal asked to stop: the run ends after what is under way is cleaned up.
struct Interrupted {
    std::string during;  // what was under way, for the message
    // Work left running on a thread of its own (a structure file being
    // parsed): the process must end without its exit-time destructors.
    bool workLeftRunning = false;
};

// A chain an input holds, found without analysing it.
struct ChainTask {
    std::string path;
    std::string chain;  // the author chain id; "" for a coordinates file
    int atoms = 0;
    std::string label;    // for messages: "1k6p.cif chain B"
    std::string reports;  // where its reports go, the same for any two chains whose reports would collide
};

class ChainRunner {
public:
    // With `shared`, every process of a job runs the same inputs in the same
    // order, each analysis is shared among them (analyseShared), and the
    // first process alone writes and reports.
    ChainRunner(const RunOptions& options, RunOutput& output, ProgressLine& progress,
                varnholt::Collective* shared = nullptr);

    // Every chain of the input (or only chain `only`) through the analyses.
    // Throws Interrupted once a signal asked to stop.
    void input(const std::string& path, const std::string& only = "");
    // The chains of the input that can be analysed, in order; what cannot is
    // said as input() says it.
    std::vector<ChainTask> scan(const std::string& path);

    // From now on, analyses shared among the processes of `shared` (nullptr: this process alone).
    void shareWith(varnholt::Collective* shared) { shared_ = shared; }

    void fail(const std::string& where, const std::string& reason);
    // Why a chain may not be analysed because an earlier chain of the run
    // took its report names ("" when it may): a run never overwrites a
    // report it wrote itself.
    static std::string collision(const std::string& earlierLabel, const std::string& reports);
    int failures() const { return failures_; }

private:
    struct Job;
    void chainsOf(const std::string& path, const std::string& only, std::vector<ChainTask>* tasks);
    void analyseChain(const Job& job, const varnholt::Chain& chain);
    std::string reportsOf(const Job& job) const;
    void write(const Job& job, const varnholt::Chain& chain, const varnholt::Result& r, double seconds);
    bool writes() const { return !shared_ || shared_->rank() == 0; }

    const RunOptions& o_;
    RunOutput& output_;
    ProgressLine& progress_;
    varnholt::Collective* shared_;
    varnholt::Options options_;
    bool statistics_ = false;
    std::vector<varnholt::Fit> fits_;
    std::map<std::string, std::string> claimed_;  // the reports of each chain taken so far, and its label
    int failures_ = 0;
};

}  // namespace cli
