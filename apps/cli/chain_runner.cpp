// The chains of an input, their analyses and their outputs.
#include "cli/chain_runner.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli/json_output.hpp"
#include "cli/summary_table.hpp"
#include "common/engine_settings.hpp"
#include "common/interrupts.hpp"
#include "common/limits.hpp"
#include "common/no_report.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/reports.hpp"
#include "varnholt/structure_file.hpp"

namespace cli {

namespace fs = std::filesystem;

// What one chain's analyses need to know besides the chain.
struct ChainRunner::Job {
    // The input path, its entry, the model and the chain id; write() passes it to the JSON and the
    // summary row, and takes its chain id for the annotated structure.
    ChainOrigin origin;
    std::string label;        // for messages: "1k6p.cif chain B"
    // For a coordinates file this comes from structureClass on the padded entry; for a structure
    // chain it is the run's class option. Reports, JSON and annotated files all go under
    // OUT/classTag.
    std::string classTag;
    std::string entry;        // a coordinates file: named by the dialogue's rule from this entry
    // Empty for a coordinates file: reportsOf() and write() pick reportPaths (by entry) or
    // reportPathsForName by whether this is empty.
    std::string name;         // a structure chain: the report name without extension
    // Set only for a structure chain. When set, fault messages give residue numbers instead of
    // lines, and the annotated structure can be written.
    const varnholt::StructureFile* structure = nullptr;
    // Set only when analysing, never in a scan; it points to a chain local to chainsOf's loop,
    // which lives until analyseChain returns.
    const varnholt::StructureChain* declared = nullptr;  // a structure chain: with its helices and strands
};

namespace {

// Where a coordinate stands, for messages: its line in a coordinates file,
// or its residue in a structure chain.
std::string whereIs(const varnholt::CoordinateFault& fault, const varnholt::Chain& chain, bool structure) {
    const std::string at = structure ? "residue " + std::to_string(chain.atoms[fault.atom].residue)
                                     : "line " + std::to_string(fault.atom + 9);
    // fault.axis picks one letter of "xyz": 0 gives x, 2 gives z.
    return at + ": the " + "xyz"[fault.axis] + " coordinate " + fault.why;
}

}  // namespace

// Engine options and the statistics flag come from the environment; a --threads value above zero
// replaces only the thread count.
ChainRunner::ChainRunner(const RunOptions& o, RunOutput& output, ProgressLine& progress, varnholt::Collective* shared)
    : o_(o), output_(output), progress_(progress), shared_(shared) {
    const common::EngineSettings engine = common::engineSettingsFromEnvironment();
    options_ = engine.options;
    if (o.threads > 0) options_.threads = o.threads;
    statistics_ = engine.statistics;
    fits_ = o.fits;
}

// The count rises on every process, whether or not it writes the line.
void ChainRunner::fail(const std::string& where, const std::string& reason) {
    // The processes of a shared analysis all meet its failures: the first says them.
    if (writes()) output_.failure("varnholt: " + where + ": " + reason);
    ++failures_;
}

// The interrupt check comes before the file is read; chain(0) resets the chain place before
// chainsOf numbers structure chains from 0.
void ChainRunner::input(const std::string& path, const std::string& only) {
    if (common::interruptSignal()) throw Interrupted{"before " + path};
    output_.chain(0);
    chainsOf(path, only, nullptr);
}

// The same path as input(), but with a task list: nothing is analysed, and no interrupt check
// comes first.
std::vector<ChainTask> ChainRunner::scan(const std::string& path) {
    std::vector<ChainTask> tasks;
    output_.chain(0);
    chainsOf(path, "", &tasks);
    return tasks;
}

// Finds the chains; analyses each, or (with `tasks`) only lists it.
void ChainRunner::chainsOf(const std::string& path, const std::string& only, std::vector<ChainTask>* tasks) {
    // An error reading the file ends the whole input with one line; a StructureError for one
    // chain, caught inside the loop, fails only that chain.
    try {
        if (varnholt::isCoordinatesFile(path)) {
            // Unusable coordinates are refused here, with their line.
            const varnholt::Chain chain = varnholt::readChain(path).chain.chain;
            Job job;
            job.entry = fs::path(path).filename().string();
            // A short name is padded with trailing spaces to 12 characters: "a.dat" (5) gains 7
            // spaces.
            if (job.entry.size() < 12) job.entry.resize(12, ' ');  // as a list entry of the dialogue program
            job.origin = {path, fs::path(path).stem().string(), "NA", "NA"};
            job.label = path;
            // Checked on the padded entry, since report names are made from it.
            if (!varnholt::hasRoomForExtension(job.entry))
                return fail(path, "the name needs a \".\" with three characters after it to make the report names");
            job.classTag = varnholt::structureClass(job.entry);
            // A scan records an empty chain id, the atom count used for costing, and the reports
            // key used to find collisions.
            if (tasks)
                tasks->push_back({path, "", int(chain.atoms.size()), job.label, reportsOf(job)});
            else
                analyseChain(job, chain);
            return;
        }
        // Reading is built in an optional so that only the constructor's Cancelled becomes
        // Interrupted. The callback lets reading stop on a signal, and the true marks work left
        // running on its own thread.
        std::optional<varnholt::StructureFile> read;
        try {
            read.emplace(path, [] { return !common::interruptSignal(); });
        } catch (const varnholt::Cancelled&) {
            throw Interrupted{"while reading " + path, true};
        }
        const varnholt::StructureFile& file = *read;
        // The `only` argument wins, then the --chain ids, then every protein chain of the model;
        // scan() passes "" and so follows the options.
        std::vector<std::string> ids = !only.empty() ? std::vector<std::string>{only}
                                       : o_.chains.empty() ? file.proteinChains(o_.model)
                                                           : o_.chains;
        if (ids.empty()) return fail(path, "no protein chain in model " + std::to_string(o_.model));
        for (std::size_t c = 0; c < ids.size(); ++c) {
            const std::string& id = ids[c];
            // Each chain reports its index in the list of ids, so its lines keep their place in
            // the output.
            output_.chain(int(c));
            Job job;
            job.origin = {path, file.entry(), std::to_string(o_.model), id};
            job.label = path + " chain " + id;
            job.classTag = o_.classTag;
            job.name = varnholt::structureBaseName(path) + id;
            job.structure = &file;
            try {
                // This can throw StructureError for one id; the catch below lets the remaining ids
                // go on.
                const varnholt::StructureChain chain = file.chain(o_.model, id);
                if (tasks)
                    tasks->push_back({path, id, int(chain.chain.atoms.size()), job.label, reportsOf(job)});
                else {
                    job.declared = &chain;
                    analyseChain(job, chain.chain);
                }
            } catch (const varnholt::StructureError& e) {
                fail(path, e.what());
            }
        }
    } catch (const varnholt::FileError& e) {
        // The named file is added in parentheses only when it is not empty and differs from the
        // input path.
        fail(path, e.reason() + (e.file().empty() || e.file() == path ? "" : " (" + e.file() + ")"));
    } catch (const varnholt::StructureError& e) {
        fail(path, e.what());
    } catch (const std::bad_alloc&) {
        fail(path, "not enough memory");
    } catch (const std::system_error& e) {
        fail(path, e.what());
    }
}

// The key is built from the circles paths whatever the fits, so one key stands for the chain. It
// drops the last folder and the extension of the machine report's path: D/F/N.e becomes D/N.
std::string ChainRunner::reportsOf(const Job& job) const {
    const varnholt::ReportPaths paths =
        job.name.empty() ? varnholt::reportPaths(job.entry, varnholt::Fit::Circles, job.classTag, o_.out)
                         : varnholt::reportPathsForName(job.name, varnholt::Fit::Circles, job.classTag, o_.out);
    return (fs::path(paths.machine).parent_path().parent_path() / fs::path(paths.machine).stem()).lexically_normal().string();
}

// Shared with the distributed deal, so a refused chain reads the same either way.
std::string ChainRunner::collision(const std::string& earlierLabel, const std::string& reports) {
    const fs::path where(reports);  // OUT/CLASS/NAME: said as CLASS/NAME.*
    return "not analysed: its reports would replace those this run wrote for " + earlierLabel + " (" +
           (where.parent_path().filename() / where.filename()).string() + ".*)";
}

void ChainRunner::analyseChain(const Job& job, const varnholt::Chain& chain) {
    // Before any work on it: is its name taken by an earlier chain of this run?
    const auto [taken, fresh] = claimed_.try_emplace(reportsOf(job), job.label);
    if (!fresh) return fail(job.label, collision(taken->second, taken->first));
    // A failing fit moves on to the next with continue; too few atoms returns instead and skips
    // the rest.
    for (varnholt::Fit fit : fits_) {
        if (common::interruptSignal()) throw Interrupted{"before " + job.label};
        const char* what = varnholt::name(fit);
        const int n = static_cast<int>(chain.atoms.size());
        if (n < varnholt::fewestAtoms(fit)) {  // too short for circles is too short for spheres
            return fail(job.label, "it holds " + std::to_string(n) + " C-alpha atoms; " + what + " need at least " +
                                       std::to_string(varnholt::fewestAtoms(fit)));
        }
        // A copy for each fit, so this fit's progress callback never reaches options_.
        varnholt::Options options = options_;
        const std::string label = job.label + ", " + what;
        std::optional<std::string> shortage = common::memoryShortage(n, fit, options);
        if (shared_) {  // every process must take the first's decision, or the others would wait for it
            // The root sends "1" plus the reason, or "0"; every process decodes the root's string,
            // so all skip or all run.
            const std::string agreed = shared_->broadcast(shortage ? "1" + *shortage : "0");
            shortage = agreed[0] == '1' ? std::optional<std::string>(agreed.substr(1)) : std::nullopt;
        }
        if (shortage) {
            fail(job.label, *shortage);
            continue;
        }
        // The notice is given the number of processes that share the work.
        if (const std::optional<std::string> notice = common::longSweepNotice(label, n, fit, options, shared_ ? shared_->size() : 1))
            if (writes()) output_.message("varnholt: " + *notice);
        options.progress = common::stoppingOnInterrupt(progress_.callback(label));
        const auto start = std::chrono::steady_clock::now();
        std::optional<varnholt::Result> result;
        try {
            if (shared_)
                result = varnholt::analyseShared(chain, fit, options, *shared_);
            else
                result = varnholt::analyse(chain, fit, options);
        } catch (const varnholt::CoordinateError& e) {  // the analysis's own check, said with where it stands
            fail(job.label, std::string("no ") + what + " report: " + whereIs(e.fault, chain, job.structure != nullptr));
            continue;
        } catch (const varnholt::Cancelled&) {
            throw Interrupted{"during the " + std::string(varnholt::singularName(fit)) +
                              " analysis of " + job.label + "; its reports were not written"};
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The progress line is cleared before any result or failure line is printed.
        progress_.clear();
        if (!result) continue;  // another process of a shared analysis: the first writes
        if (statistics_) common::printEngineStatistics(*result);
        // A result without a thickness gets no reports, and the reason comes from the chain and
        // the result.
        if (!result->hasThickness()) {
            fail(job.label, std::string("no ") + what + " report: " + common::whyNoThickness(chain, *result));
            continue;
        }
        write(job, chain, *result, seconds);
    }
}

void ChainRunner::write(const Job& job, const varnholt::Chain& chain, const varnholt::Result& r, double seconds) {
    // The same choice as reportsOf(), but with the fit actually run.
    const varnholt::ReportPaths paths = job.name.empty()
                                            ? varnholt::reportPaths(job.entry, r.fit, job.classTag, o_.out)
                                            : varnholt::reportPathsForName(job.name, r.fit, job.classTag, o_.out);
    const fs::path classDir = fs::path(o_.out) / job.classTag;
    // filename() keeps the extension, so the JSON is NAME.ext.json and the annotated file
    // NAME.ext.pdb or NAME.ext.cif.
    const std::string reportName = fs::path(paths.machine).filename().string();
    try {
        // One set: every file of the analysis takes its name once all are
        // whole; when one fails, the files of the names stay as they were.
        varnholt::FileSet set;
        // Folders are made before any file is written; their failure is caught below as
        // filesystem_error.
        for (const char* kind : {"human", "machine"}) fs::create_directories(classDir / kind);
        varnholt::writeReports(paths, chain, r, set);
        if (o_.json) {
            fs::create_directories(classDir / "json");
            writeResultJson((classDir / "json" / (reportName + ".json")).string(), job.origin, chain, r, job.declared, set);
        }
        // Only a structure chain can be annotated: a coordinates file has no structure to write.
        if (o_.annotate && job.structure) {
            fs::create_directories(classDir / "annotated");
            const bool pdb = o_.annotation == varnholt::AnnotationFormat::Pdb;
            job.structure->writeAnnotated((classDir / "annotated" / (reportName + (pdb ? ".pdb" : ".cif"))).string(),
                                          o_.model, job.origin.chain, r.globalRadius, r.fRatio, o_.annotateAllAtoms,
                                          o_.annotation, &set);
        }
        // Nothing is renamed into place until every file above is whole.
        set.commit();
    } catch (const varnholt::FileError& e) {
        return fail(job.label, e.reason() + " (" + e.file() + ")");
    } catch (const fs::filesystem_error& e) {
        return fail(job.label, std::string("no ") + varnholt::name(r.fit) +
                                   " reports: cannot create the folder " + e.path1().string() + " (" +
                                   e.code().message() + ")");
    } catch (const std::exception& e) {
        return fail(job.label, e.what());
    }
    // The row and the result line come only after the commit; a failed write gives neither.
    output_.row(SummaryTable::rowOf(job.origin, chain, r, seconds));
    if (!o_.quiet) {
        char thickness[32];
        // Three decimals: 12.34567 is printed as 12.346.
        std::snprintf(thickness, sizeof thickness, "%.3f", r.thickness);
        output_.result(job.label + ", " + varnholt::name(r.fit) +
                       ": thickness " + thickness + " Angstrom (residues " + thicknessResidues(chain, r, ", ") + ")");
    }
}

}  // namespace cli
