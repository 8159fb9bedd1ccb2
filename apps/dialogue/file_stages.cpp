// The per-file stages and their console lines, in the order the dialogue program defines.
#include "dialogue/file_stages.hpp"

#include <cstdio>

#include "common/limits.hpp"
#include "common/no_report.hpp"
#include "dialogue/console.hpp"
#include "dialogue/console_lines.hpp"
#include "dialogue/dialogue.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/reports.hpp"

namespace dialogue {

namespace {

// One console line saying why (part of) a file gets no report, and the run goes on.
void skip(std::string_view what, std::string_view file, std::string_view reason) {
    Console& con = Console::get();
    con.line(" -> No " + std::string(what) + " for " + std::string(file) + ": " + std::string(reason));
    con.emptyLine();
}

// Whether the chain has atoms enough for the analysis; if not, the console says so.
bool longEnough(varnholt::Fit fit, int NATOMS, std::string_view what, std::string_view listed) {
    const int fewest = varnholt::fewestAtoms(fit);
    if (NATOMS >= fewest) return true;
    skip(what, listed,
         "it holds " + std::to_string(NATOMS) + " atoms; " + varnholt::name(fit) +
             " need at least " + std::to_string(fewest) + ".");
    return false;
}

std::string trimmed(const std::string& entry) { return entry.substr(0, entry.find_last_not_of(' ') + 1); }

// The two analysis runs with their console lines, then the reports. The
// runs compute the same records, so the problem triples of the first run
// are named again in the statistics run.
void runStage(varnholt::Fit fit, const varnholt::Chain& chain, const std::string& entry, const std::string& listed,
              const std::string& CLASSTAG, const common::EngineSettings& engine) {
    const bool spheres = fit == varnholt::Fit::Spheres;
    const int n = static_cast<int>(chain.atoms.size());
    if (const std::optional<std::string> why = common::memoryShortage(n, fit, engine.options))
        throw NotEnoughMemory{*why};
    if (const std::optional<std::string> notice = common::longSweepNotice(listed, n, fit, engine.options)) {
        Console::get().flush();
        std::fprintf(stderr, "varnholt: %s\n", notice->c_str());
    }
    const varnholt::Result result = varnholt::analyse(chain, fit, engine.options);
    if (engine.statistics) common::printEngineStatistics(result);
    problemTriples(chain, result);
    Console& con = Console::get();
    if (spheres) con.line("First run successfully completed...");
    const std::string reportName = spheres ? "sphere report" : "circle report";
    // Without a positive finite thickness a statistics run has no reference.
    if (!result.hasThickness()) {
        skip(reportName, listed, common::whyNoThickness(chain, result) + ".");
        return;
    }
    statisticsPreamble();
    problemTriples(chain, result);
    varnholt::writeReports(varnholt::reportPaths(entry, fit, CLASSTAG), chain, result);
    con.line(varnholt::verdictLine(result));
    con.emptyLine();
}

}  // namespace

void processFile(const std::string& entry, std::int32_t FITOPTION, const common::EngineSettings& engine) {
    Console& con = Console::get();
    con.line(" Processing now file " + entry);
    con.emptyLine();

    const std::string listed = trimmed(entry);
    std::optional<varnholt::Chain> chain = varnholt::readCoordinatesFile(std::string(SOURCEDIR) + "/" + entry);
    if (!chain) {
        con.line("This is not an atom coordinates file");
        skip("report", listed, "it is not an atom coordinates file.");
        return;
    }
    const int NATOMS = static_cast<int>(chain->atoms.size());
    if (!longEnough(varnholt::Fit::Circles, NATOMS, "report", listed)) return;
    if (!varnholt::hasRoomForExtension(entry)) {
        skip("report", listed, "the name needs a \".\" among its first 9 characters to make the report names.");
        return;
    }
    const std::string CLASSTAG = varnholt::structureClass(entry);
    runStage(varnholt::Fit::Circles, *chain, entry, listed, CLASSTAG, engine);
    if (FITOPTION != 2 || !longEnough(varnholt::Fit::Spheres, NATOMS, "sphere report", listed)) return;
    runStage(varnholt::Fit::Spheres, *chain, entry, listed, CLASSTAG, engine);
}

}  // namespace dialogue
