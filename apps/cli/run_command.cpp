// `varnholt run`: each input to its chains, each chain through its analyses, each result to its outputs.
#include "cli/run_command.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/command_line.hpp"
#include "cli/json_output.hpp"
#include "cli/progress_line.hpp"
#include "cli/summary_table.hpp"
#include "common/engine_settings.hpp"
#include "common/interrupts.hpp"
#include "common/limits.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/list_file.hpp"
#include "varnholt/reports.hpp"
#include "varnholt/structure_file.hpp"

namespace cli {

namespace {

namespace fs = std::filesystem;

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
  varnholt run --annotate --annotate-format pdb --out out 3o5r.cif.gz)";

// What one chain's analyses need to know besides the chain.
struct ChainJob {
    ChainOrigin origin;
    std::string label;        // for messages: "1k6p.cif chain B"
    std::string classTag;
    std::string entry;        // a coordinates file: named by the dialogue's rule from this entry
    std::string name;         // a structure chain: the report name without extension
    const varnholt::StructureFile* structure = nullptr;
};

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// A signal asked to stop: the run ends after what is under way is cleaned up.
struct Interrupted {
    std::string during;  // what was under way, for the message
};

// The coordinates-file line of the first coordinate the analysis cannot use, and why.
std::optional<std::string> unusableCoordinate(const varnholt::Chain& chain) {
    for (std::size_t a = 0; a < chain.atoms.size(); ++a)
        for (int m = 0; m < 3; ++m) {
            const float v = chain.atoms[a].coords[m];
            const std::string where = "line " + std::to_string(a + 9) + ": the " + "xyz"[m] + " coordinate ";
            if (!std::isfinite(v)) return where + "is not a finite number";
            if (std::fabs(v) >= varnholt::LARGESTCOORDINATE) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", double(v));
                return where + value + " is too large (the analysis takes magnitudes below 1e6 Angstrom)";
            }
        }
    return std::nullopt;
}

class Run {
public:
    explicit Run(const RunOptions& o)
        : o_(o), progress_(!o.quiet), summary_(o.summary) {
        const common::EngineSettings engine = common::engineSettingsFromEnvironment();
        options_ = engine.options;
        if (o.threads > 0) options_.threads = o.threads;
        statistics_ = engine.statistics;
        fits_.push_back(varnholt::Fit::Circles);
        if (o.fit == "both") fits_.push_back(varnholt::Fit::Spheres);
    }

    void input(const std::string& path) {
        if (common::interruptSignal()) throw Interrupted{"before " + path};
        try {
            if (varnholt::isCoordinatesFile(path))
                coordinatesFile(path);
            else
                structureFile(path);
        } catch (const varnholt::FileError& e) {
            fail(path, e.reason() + (e.file().empty() || e.file() == path ? "" : " (" + e.file() + ")"));
        } catch (const varnholt::StructureError& e) {
            fail(path, e.what());
        } catch (const std::bad_alloc&) {
            fail(path, "not enough memory");
        } catch (const std::system_error& e) {
            fail(path, e.what());
        }
    }

    int finish() {
        progress_.clear();
        if (!summary_.finish()) fail(o_.summary, "the summary table could not be written");
        return failures_ > 0 ? EXITFAILED : 0;
    }

    // After an interrupt: the line cleared, the summary table left as it was.
    void abandon() {
        progress_.clear();
        summary_.abandon();
    }

    void fail(const std::string& where, const std::string& reason) {
        progress_.clear();
        std::fprintf(stderr, "varnholt: %s: %s\n", where.c_str(), reason.c_str());
        ++failures_;
    }

private:
    void coordinatesFile(const std::string& path) {
        std::optional<varnholt::Chain> chain = varnholt::readCoordinatesFile(path);
        if (!chain) throw varnholt::StructureError("not a coordinates file");
        if (const std::optional<std::string> why = unusableCoordinate(*chain)) return fail(path, *why);
        ChainJob job;
        job.entry = baseName(path);
        if (job.entry.size() < 12) job.entry.resize(12, ' ');  // as a list entry of the dialogue program
        job.origin = {path, fs::path(path).stem().string(), "NA", "NA"};
        job.label = path;
        if (!varnholt::hasRoomForExtension(job.entry))
            return fail(path, "the name needs a \".\" with three characters after it to make the report names");
        job.classTag = varnholt::structureClass(job.entry);
        analyseChain(job, *chain);
    }

    void structureFile(const std::string& path) {
        const varnholt::StructureFile file(path);
        std::vector<std::string> ids = o_.chains.empty() ? file.proteinChains(o_.model) : o_.chains;
        if (ids.empty()) return fail(path, "no protein chain in model " + std::to_string(o_.model));
        for (const std::string& id : ids) {
            ChainJob job;
            job.origin = {path, file.entry(), std::to_string(o_.model), id};
            job.label = path + " chain " + id;
            job.classTag = o_.classTag;
            job.name = varnholt::structureBaseName(path) + id;
            job.structure = &file;
            try {
                const varnholt::StructureChain chain = file.chain(o_.model, id);
                analyseChain(job, chain.chain);
            } catch (const varnholt::StructureError& e) {
                fail(path, e.what());
            }
        }
    }

    void analyseChain(const ChainJob& job, const varnholt::Chain& chain) {
        for (varnholt::Fit fit : fits_) {
            if (common::interruptSignal()) throw Interrupted{"before " + job.label};
            const char* what = fit == varnholt::Fit::Circles ? "circles" : "spheres";
            const int n = static_cast<int>(chain.atoms.size());
            if (n < varnholt::fewestAtoms(fit)) {  // too short for circles is too short for spheres
                return fail(job.label, "it holds " + std::to_string(n) + " C-alpha atoms; " + what +
                                           " need at least " + std::to_string(varnholt::fewestAtoms(fit)));
            }
            varnholt::Options options = options_;
            const std::string label = job.label + ", " + what;
            if (const std::optional<std::string> why = common::memoryShortage(n, fit, options)) {
                fail(job.label, *why);
                continue;
            }
            if (const std::optional<std::string> notice = common::longSweepNotice(label, n, fit, options)) {
                progress_.clear();
                std::fprintf(stderr, "varnholt: %s\n", notice->c_str());
            }
            options.progress = common::stoppingOnInterrupt(progress_.callback(label));
            const auto start = std::chrono::steady_clock::now();
            varnholt::Result result;
            try {
                result = varnholt::analyse(chain, fit, options);
            } catch (const varnholt::Cancelled&) {
                throw Interrupted{"during the " + std::string(fit == varnholt::Fit::Circles ? "circle" : "sphere") +
                                  " analysis of " + job.label + "; its reports were not written"};
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            progress_.clear();
            if (statistics_) common::printEngineStatistics(result);
            if (!result.hasThickness()) {
                fail(job.label, std::string("no ") + what + " report: no atom has a radius (every combination "
                                "through it is degenerate)");
                continue;
            }
            write(job, chain, result, seconds);
        }
    }

    void write(const ChainJob& job, const varnholt::Chain& chain, const varnholt::Result& r, double seconds) {
        const varnholt::ReportPaths paths =
            job.name.empty() ? varnholt::reportPaths(job.entry, r.fit, job.classTag, o_.out)
                             : varnholt::reportPathsForName(job.name, r.fit, job.classTag, o_.out);
        const fs::path classDir = fs::path(o_.out) / job.classTag;
        const std::string reportName = fs::path(paths.machine).filename().string();
        try {
            for (const char* kind : {"human", "machine"}) fs::create_directories(classDir / kind);
            varnholt::writeReports(paths, chain, r);
            if (o_.json) {
                fs::create_directories(classDir / "json");
                writeResultJson((classDir / "json" / (reportName + ".json")).string(), job.origin, chain, r);
            }
            if (o_.annotate && job.structure) {
                fs::create_directories(classDir / "annotated");
                const bool pdb = o_.annotateFormat == "pdb";
                job.structure->writeAnnotated((classDir / "annotated" / (reportName + (pdb ? ".pdb" : ".cif"))).string(),
                                              o_.model, job.origin.chain, r.globalRadius, r.fRatio,
                                              o_.annotateAllAtoms,
                                              pdb ? varnholt::AnnotationFormat::Pdb : varnholt::AnnotationFormat::Mmcif);
            }
        } catch (const varnholt::FileError& e) {
            return fail(job.label, e.reason() + " (" + e.file() + ")");
        } catch (const std::exception& e) {
            return fail(job.label, e.what());
        }
        summary_.add(job.origin, chain, r, seconds);
        if (!o_.quiet) {
            std::printf("%s, %s: thickness %.3f Angstrom (residues %s)\n", job.label.c_str(),
                        r.fit == varnholt::Fit::Circles ? "circles" : "spheres", r.thickness,
                        thicknessResidues(chain, r, ", ").c_str());
            std::fflush(stdout);  // a line a chain, as it comes, also into a pipe
        }
    }

    const RunOptions& o_;
    varnholt::Options options_;
    bool statistics_ = false;
    std::vector<varnholt::Fit> fits_;
    ProgressLine progress_;
    SummaryTable summary_;
    int failures_ = 0;
};

}  // namespace

std::function<int()> addRunCommand(CLI::App& app) {
    auto o = std::make_shared<RunOptions>();
    app.add_option("inputs", o->inputs, "Coordinates files and structure files")->type_name("INPUT");
    app.add_option("--list", o->listFile, "Read the inputs from FILE, one per line")->type_name("FILE");
    app.add_option("--fit", o->fit, "circles, or both: circles and spheres")
        ->check(CLI::IsMember({"circles", "both"}))
        ->capture_default_str();
    app.add_option("--chain", o->chains, "Author chain id (repeatable; default: every protein chain)")
        ->type_name("ID")
        ->allow_extra_args(false);
    app.add_option("--model", o->model, "Model number in the structure file")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--out", o->out, "Folder of the report tree")->type_name("DIR")->capture_default_str();
    app.add_flag("--json", o->json, "Also one JSON file per chain and analysis");
    app.add_option("--summary", o->summary, "A table of all chains and analyses (TSV; - for standard output)")
        ->type_name("FILE.tsv");
    app.add_option("--threads", o->threads, "Worker threads (0: one per core)")
        ->check(CLI::NonNegativeNumber)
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
    app.footer(RUNFOOTER);
    app.callback([&app, o] {
        if (o->inputs.empty() && o->listFile.empty())
            throw CLI::ValidationError("INPUT", "give at least one input, or --list FILE");
        (void)app;
    });
    return [o] { return runInputs(*o); };
}

int runInputs(const RunOptions& options) {
    common::watchInterrupts();
    Run run(options);
    try {
        for (const std::string& path : options.inputs) run.input(path);
        if (!options.listFile.empty()) {
            // Line by line, so that a list of any length runs in the same memory.
            std::ifstream list(options.listFile);
            if (!list) run.fail(options.listFile, "cannot read the list");
            for (std::string line; std::getline(list, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                line.erase(0, line.find_first_not_of(" \t"));
                line.erase(line.find_last_not_of(" \t") + 1);
                if (!line.empty()) run.input(line);
            }
        }
    } catch (const Interrupted& e) {
        const int signal = common::interruptSignal();
        run.abandon();
        std::fprintf(stderr, "varnholt: interrupted (%s) %s\n", common::signalName(signal), e.during.c_str());
        return common::interruptedStatus(signal);
    }
    return run.finish();
}

}  // namespace cli
