// The subcommands of `varnholt` and what a parse error does.
#include "cli/command_line.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>

#include "cli/convert_command.hpp"
#include "cli/run_command.hpp"
#include "common/engine_settings.hpp"
#include "varnholt/version.hpp"

namespace cli {

// from_chars must use the whole text: "12x" stops early, "" and values beyond int give an error,
// and a value below lowest (0 when lowest is 1) is refused.
CLI::Validator wholeNumberFrom(int lowest) {
    const std::string allowed = "a whole number from " + std::to_string(lowest) + " up";
    return CLI::Validator(
        [lowest, allowed](std::string& text) -> std::string {
            int value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || stop != end || value < lowest) return text + " is not " + allowed;
            return "";
        },
        lowest == 0 ? "NONNEGATIVE" : lowest == 1 ? "POSITIVE" : ">=" + std::to_string(lowest));  // for --help
}

void addChainSelection(CLI::App& app, std::vector<std::string>& chains, int& model) {
    // allow_extra_args(false) takes one id for each --chain; several chains need the option
    // repeated.
    app.add_option("--chain", chains, "Author chain id (repeatable; default: every protein chain)")
        ->type_name("ID")
        ->allow_extra_args(false);
    app.add_option("--model", model, "Model number in the structure file")
        ->check(wholeNumberFrom(1))
        ->capture_default_str();
}

namespace {

// A subcommand adds its options to its own CLI11 app and hands back what runs it.
struct Subcommand {
    const char* name;
    const char* description;
    std::function<std::function<int()>(CLI::App&)> setup;
};

// Subcommands are added in this order, which --help follows.
const Subcommand SUBCOMMANDS[] = {
    {"run", "Analyse chains of coordinates files and structure files: reports, JSON, a summary table",
     addRunCommand},
    {"convert", "Write protein chains of a structure file as coordinates files for the dialogue program",
     addConvertCommand},
};

const char* const FOOTER = R"(
Without arguments varnholt asks its two questions (the dialogue program).

Examples:
  varnholt run 1k6p.cif                     both chains, circles and spheres, reports below results/
  varnholt run --fit circles --json --summary summary.tsv data/*.cif.gz
  varnholt run --list inputs.txt --out out --threads 8 --quiet
  varnholt convert 1k6p.cif --chain B -o source/1k6pB.dat

Run 'varnholt SUBCOMMAND --help' for the options of each.)";

}  // namespace

int runCommandLine(int argc, char** argv) {
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    return parsed.run ? parsed.run() : parsed.status;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CLI::App app("varnholt: how tightly the backbone of a protein chain is curved", "varnholt");
    // --version also prints the kernel-set lines from the engine settings.
    app.set_version_flag("--version", std::string("varnholt ") + varnholt::VERSION + "\n" + common::kernelSetLines());
    // Exactly one subcommand is required; none, or two, is a parse error.
    app.require_subcommand(1, 1);
    app.footer(FOOTER);
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;
    for (const Subcommand& s : SUBCOMMANDS) {
        CLI::App* sub = app.add_subcommand(s.name, s.description);
        // setup adds the options now and returns the closure that runs the subcommand later, after
        // parsing has filled them.
        commands.emplace_back(sub, s.setup(*sub));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error. It returns 0 for help and version,
        // and anything else becomes the usage status.
        return {{}, app.exit(e) == 0 ? 0 : EXITUSAGE};
    }
    // Only one subcommand can have been parsed, so the first found is the one chosen.
    for (auto& [sub, run] : commands)
        if (sub->parsed()) return {run, 0};
    return {{}, EXITUSAGE};
}

}  // namespace cli
