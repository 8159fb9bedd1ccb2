// The program's own front end inside the module, for the `varnholt` command that pip installs.
#include <csignal>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "bindings.hpp"
#include "cli/command_line.hpp"
#include "dialogue/program.hpp"

namespace py = pybind11;

namespace bindings {

namespace {

// The program as if started with these arguments: the dialogue without
// any, the command line with them. Returns its exit status.
int runProgram(const std::vector<std::string>& arguments) {
    // The interpreter handles SIGINT itself and ignores SIGPIPE and SIGXFSZ;
    // the program expects what a fresh process has, and sets its own.
    for (int s : {SIGINT, SIGPIPE, SIGXFSZ}) std::signal(s, SIG_DFL);
    if (arguments.empty()) return dialogue::runProgram();
    std::vector<std::string> args{"varnholt"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return cli::runCommandLine(static_cast<int>(args.size()), argv.data());
}

}  // namespace

void addCommand(py::module_& m) {
    m.def(
        "run_program",
        [](const std::vector<std::string>& arguments) {
            py::gil_scoped_release free;
            return runProgram(arguments);
        },
        py::arg("arguments"),
        "Runs the varnholt program with these arguments (none: the dialogue) in this process and returns its "
        "exit status. It takes over SIGINT, SIGPIPE and SIGXFSZ: for the command's entry point, not for use "
        "inside a program.");
}

}  // namespace bindings
