// Where the lines and rows of `varnholt run` go: straight out in one
// process; kept, with their place in the run, by each process of a job
// shared among processes, for the first to give out in input order.
#pragma once
#include <string>

namespace cli {

class RunOutput {
public:
    virtual ~RunOutput() = default;
    virtual void result(const std::string& line) = 0;   // standard output: a chain's thickness
    virtual void message(const std::string& line) = 0;  // standard error: a notice
    virtual void failure(const std::string& line) { message(line); }  // standard error: what failed
    virtual void row(const std::string& row) = 0;       // a row of the summary table
    // What follows belongs to the input's chain of this index (its place in the input).
    virtual void chain(int) {}
};

}  // namespace cli
