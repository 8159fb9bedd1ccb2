/*
 * Writes the circle or sphere results of one chain as a human report, a machine report, a
 * histogram file and a console verdict. A single writeReport serves both fits, driven by a Layout
 * that holds every width, title, label and extension that differs between them. The caller's entry
 * string is edited in place to name each file, so after a call it ends in the statistics
 * extension. Both reports get matching headers and one row per atom, and the histogram file is
 * written in between.
 */
#include "reports/report_writer.hpp"

#include <algorithm>

#include "reports/naming.hpp"
#include "textio/channels.hpp"

namespace reports {

namespace {

using textio::Record;

constexpr int HUMANCHANNEL = 3, MACHINECHANNEL = 4, STATISTICSCHANNEL = 5;
constexpr std::string_view RELEASE = "Release 1.61 (2002/07/07)";
constexpr std::string_view CREDIT = "Radii of curvature of the C-alpha backbone.";

// What tells the circle report from the sphere report.
struct Layout {
    // 3 for circles and 4 for spheres. It is the row stride into GLOBALCOMBINATION and the number
    // of positions read from each memory combination.
    int width;                      // positions per combination
    std::string_view humanTitle, machineTitle;
    std::string_view afterRelease;  // "" or "."
    std::string_view thicknessLabel;
    std::string_view headerBlanks;  // before each memory slot number
    std::string_view reportExtension, statisticsExtension;
    std::string_view verdictWord;
};

constexpr Layout CIRCLE{3, "Circling of proteins", "Circles", "", "Circular thickness [\xC5] : ", "    ",
                        "cir", "cdt", "circularily"};
constexpr Layout SPHERE{4, "Sphering of proteins", "Spheres", ".", "Spherical thickness [\xC5] : ", "        ",
                        "sph", "sdt", "spherically"};

// Position of the smallest global radius; among equal ones the first.
int thicknessAtom(const curvature::RealArray& GLOBALRADIUS) {
    int best = 1;
    for (int a = 2; a <= static_cast<int>(GLOBALRADIUS.size()); ++a)
        if (GLOBALRADIUS[a - 1] < GLOBALRADIUS[best - 1]) best = a;
    return best;
}

// Gives the radius in units of the thickness. A zero thickness gives infinity or NaN under IEEE
// float division.
float ratio(float radius, float THICKNESS) { return radius / THICKNESS; }

void writeStatistics(const std::string& path, const curvature::Histogram& HISTOGRAM) {
    textio::OutputFile stats(STATISTICSCHANNEL, path);
    // 200 bins labelled 1.01 to 3.00 in steps of 0.01: k = 1 gives 1.01 and k = 200 gives 3.00.
    for (int k = 1; k <= 200; ++k) {
        float label = 1.0f + static_cast<float>(k) / 100.0f;
        stats.line(Record().f(label, 10, 2).i(HISTOGRAM[k - 1], 10));
    }
    stats.close();
}

void writeReport(const Layout& L, std::string& entry, const std::string& CLASSTAG, const ReportData& d) {
    const int NATOMS = static_cast<int>(d.ATOMS.size());
    const int MEMORY = curvature::memoryFor(NATOMS);
    const int W = L.width;

    // The extension becomes cir or sph before both report paths are built. The two reports share
    // one file name and differ only in the human or machine folder.
    replaceExtension(entry, L.reportExtension);
    textio::OutputFile human(HUMANCHANNEL, reportPath(CLASSTAG, true, entry));
    textio::OutputFile machine(MACHINECHANNEL, reportPath(CLASSTAG, false, entry));

    // The header's thickness combination is the global combination of the atom with the smallest
    // global radius. comb points at row jstar - 1 of the stride-W array.
    const int jstar = thicknessAtom(d.GLOBALRADIUS);
    const std::int32_t* comb = &d.GLOBALCOMBINATION[static_cast<std::size_t>(jstar - 1) * W];

    human.line(L.humanTitle);
    human.line("Lumbrevo project. File created using Korvalinde.");
    human.line(Record().a(RELEASE, 25).text(L.afterRelease).text(" ").text(CREDIT));
    human.line(Record().text("Atom type : ").a(d.ATOMTYPE, 4));
    human.line(Record().text("Resolution [\xC5] : ").f(d.RESOLUTION, 4, 2));
    human.line(Record().text(L.thicknessLabel).f(d.THICKNESS, 4, 2));
    Record combination;
    combination.text("Thickness combination : ");
    for (int c = 0; c < W; ++c) {
        // Commas go between the positions and " and " before the last one, so a circle reads "a, b
        // and c".
        if (c > 0) combination.text(c == W - 1 ? " and " : ", ");
        combination.i(comb[c], 3);
    }
    human.line(combination);
    human.line(Record().text("Memory : ").i(MEMORY, 3));

    machine.line(L.machineTitle);
    machine.line(Record().a(RELEASE, 25));
    machine.line(Record().a(d.ATOMTYPE, 4));
    machine.line(Record().f(d.RESOLUTION, 4, 2));
    machine.line(Record().f(d.THICKNESS, 4, 2));
    Record bare;
    for (int c = 0; c < W; ++c) bare.i(comb[c], 4);
    machine.line(bare);
    machine.line(Record().i(MEMORY, 3));

    // This runs after both reports are open, so they keep the cir or sph name. The statistics file
    // takes the same stem with cdt or sdt in the machine folder.
    replaceExtension(entry, L.statisticsExtension);
    writeStatistics(reportPath(CLASSTAG, false, entry), d.HISTOGRAM);

    human.emptyLine();
    machine.emptyLine();

    Record header;
    header.text("Entry     Local   f-ratio  Dis");
    // One column heading per memory slot, numbered 1 to MEMORY.
    for (int k = 1; k <= MEMORY; ++k) header.text(L.headerBlanks).i(k, 2).text(". global radius ");
    header.text(" Residue");
    human.line(header);
    human.emptyLine();

    for (int i = 1; i <= NATOMS; ++i) {
        const std::int32_t* g = &d.GLOBALCOMBINATION[static_cast<std::size_t>(i - 1) * W];
        // The Dis column is the spread of the atom's global combination. For positions 12, 13 and
        // 40 it is 40 - 12 = 28.
        std::int32_t lo = g[0], hi = g[0];
        for (int c = 1; c < W; ++c) {
            lo = std::min(lo, g[c]);
            hi = std::max(hi, g[c]);
        }
        Record lead;
        lead.i(i, 5).f(ratio(d.LOCALRADIUS[i - 1], d.THICKNESS), 10, 3).f(d.FRATIO[i - 1], 10, 3).i(hi - lo, 5);
        // Both rows start from the same leading columns. The human row then adds each slot's ratio
        // and combination, while the machine row adds only the ratio.
        Record hrow = lead, mrow = lead;
        for (int k = 1; k <= MEMORY; ++k) {
            float r = ratio(d.MEMORYRADII.at(i, k), d.THICKNESS);
            hrow.text(" (").f(r, 5, 3).text(";");
            // An empty slot holds no combination: its positions are shown as zeros.
            const bool empty = d.MEMORYRADII.at(i, k) == 0.0f;
            const std::int32_t* mc = d.MEMORYCOMBINATIONS.at(i, k);
            for (int c = 0; c < W; ++c) hrow.i(empty ? 0 : mc[c], 4);
            hrow.text(") ");
            mrow.f(r, 7, 3);
        }
        hrow.i(d.ATOMS[i - 1].RESIDUE, 8);
        mrow.i(d.ATOMS[i - 1].RESIDUE, 8);
        human.line(hrow);
        machine.line(mrow);
    }

    // The console verdict is printed once all rows are written, before the files are closed.
    textio::Console& con = textio::Console::get();
    con.line(Record()
                 .text(" -> This protein has a thickness of ")
                 .text(L.verdictWord)
                 .text(" ")
                 .f(d.THICKNESS, 5, 3)
                 .text(" Angstroem."));
    con.emptyLine();

    human.close();
    machine.close();
}

}  // namespace

void writeCircleReport(std::string& entry, const std::string& CLASSTAG, const ReportData& data) {
    writeReport(CIRCLE, entry, CLASSTAG, data);
}

void writeSphereReport(std::string& entry, const std::string& CLASSTAG, const ReportData& data) {
    writeReport(SPHERE, entry, CLASSTAG, data);
}

}  // namespace reports
