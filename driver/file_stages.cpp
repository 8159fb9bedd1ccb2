#include "driver/file_stages.hpp"

#include <cmath>
#include <limits>

#include "curvature/distance.hpp"
#include "driver/dialogue.hpp"
#include "reports/naming.hpp"
#include "reports/report_writer.hpp"
#include "structure/import.hpp"
#include "textio/channels.hpp"

namespace driver {

namespace {

constexpr int FEWESTFORCIRCLES = 4;  // every atom then lies in a non-consecutive triple
constexpr int FEWESTFORSPHERES = 5;  // every atom then lies in a non-consecutive quadruple

struct Chain {
    structure::AtomTable ATOMS;
    std::string ATOMTYPE;
    float RESOLUTION = 0.0f;
};

// One console line saying why (part of) a file gets no report, and the run goes on.
void skip(std::string_view what, std::string_view file, std::string_view reason) {
    textio::Console& con = textio::Console::get();
    con.line(" -> No " + std::string(what) + " for " + std::string(file) + ": " + std::string(reason));
    con.emptyLine();
}

using Analysis = void (*)(const structure::AtomTable&, curvature::RealArray&, curvature::RealArray&,
                          curvature::RealArray&, curvature::RealArray&, curvature::CombinationArray&,
                          curvature::MemoryRadii&, curvature::MemoryCombinations&, curvature::Histogram&, float);
using Report = void (*)(std::string&, const std::string&, const reports::ReportData&);

struct Stage {
    Analysis analysis;
    Report report;
    int width;                   // positions per combination
    bool announceFirstRun;       // the sphere stage says when its first run is done
    std::string_view reportName; // for the console line of a skipped stage
};

// The two analysis runs and the reports; the arrays live exactly as long as
// the stage needs them, the five run arrays are released between the runs.
void runStage(const Stage& st, const Chain& chain, std::string& entry, std::string_view listed,
              const std::string& CLASSTAG, curvature::Histogram& HISTOGRAM) {
    const int NATOMS = static_cast<int>(chain.ATOMS.size());
    const int MEMORY = curvature::memoryFor(NATOMS);
    curvature::MemoryRadii MEMORYRADII(NATOMS, MEMORY);
    curvature::MemoryCombinations MEMORYCOMBINATIONS(NATOMS, MEMORY, st.width);
    curvature::RealArray LOCALRADIUS, GLOBALRADIUS, FRATIO, GLOBALRATIO;
    curvature::CombinationArray GLOBALCOMBINATION;

    float THICKNESS = 0.0f;
    st.analysis(chain.ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS);
    if (st.announceFirstRun) textio::Console::get().line("First run successfully completed...");
    THICKNESS = smallestRadius(GLOBALRADIUS);
    curvature::release(LOCALRADIUS);
    curvature::release(GLOBALRADIUS);
    curvature::release(FRATIO);
    curvature::release(GLOBALRATIO);
    curvature::release(GLOBALCOMBINATION);

    // Without a positive finite thickness a statistics run has no reference
    // (and 0.0 would make it a first run, leaving a stale histogram).
    if (!(THICKNESS > 0.0f && std::isfinite(THICKNESS))) {
        skip(st.reportName, listed, "no atom has a radius (every combination through it is degenerate).");
        return;
    }
    st.analysis(chain.ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS);
    st.report(entry, CLASSTAG,
              {chain.ATOMS, chain.ATOMTYPE, chain.RESOLUTION, THICKNESS, LOCALRADIUS, FRATIO, GLOBALRADIUS,
               GLOBALCOMBINATION, MEMORYRADII, MEMORYCOMBINATIONS, HISTOGRAM});
}

const Stage CIRCLESTAGE{curvature::CIRCLES, reports::writeCircleReport, 3, false, "circle report"};
const Stage SPHERESTAGE{curvature::SPHERES, reports::writeSphereReport, 4, true, "sphere report"};

}  // namespace

float smallestRadius(const curvature::RealArray& GLOBALRADIUS) {
    if (GLOBALRADIUS.empty()) return std::numeric_limits<float>::max();
    float smallest = GLOBALRADIUS[0];
    for (std::size_t a = 1; a < GLOBALRADIUS.size(); ++a)
        if (GLOBALRADIUS[a] < smallest) smallest = GLOBALRADIUS[a];
    return smallest;
}

void processFile(std::string& entry, std::int32_t FITOPTION, curvature::Histogram& HISTOGRAM) {
    textio::Console& con = textio::Console::get();
    con.line(" Processing now file " + entry);
    con.emptyLine();

    // The entry changes while the reports are named; messages use the name as listed.
    const std::string listed = textio::trimmedName(entry);
    Chain chain;
    std::string path = std::string(SOURCEDIR) + "/" + entry;
    if (!structure::IMPORT(path, chain.ATOMS, chain.ATOMTYPE, chain.RESOLUTION)) {
        skip("report", listed, "it is not an atom coordinates file.");
        return;
    }
    const int NATOMS = static_cast<int>(chain.ATOMS.size());
    if (NATOMS < FEWESTFORCIRCLES) {
        skip("report", listed,
             "it holds " + std::to_string(NATOMS) + " atoms; circles need at least " +
                 std::to_string(FEWESTFORCIRCLES) + ".");
        return;
    }
    if (!reports::hasRoomForExtension(entry)) {
        skip("report", listed, "the name needs a \".\" among its first 9 characters to make the report names.");
        return;
    }
    const std::string CLASSTAG = reports::structureClass(entry);
    runStage(CIRCLESTAGE, chain, entry, listed, CLASSTAG, HISTOGRAM);
    if (FITOPTION != 2) return;
    if (NATOMS < FEWESTFORSPHERES) {
        skip("sphere report", listed,
             "it holds " + std::to_string(NATOMS) + " atoms; spheres need at least " +
                 std::to_string(FEWESTFORSPHERES) + ".");
        return;
    }
    runStage(SPHERESTAGE, chain, entry, listed, CLASSTAG, HISTOGRAM);
}

}  // namespace driver
