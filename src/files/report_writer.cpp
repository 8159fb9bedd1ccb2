// The circle and sphere reports: human report, machine report, statistics file, and the verdict line.
#include <algorithm>
#include <stdexcept>

#include "files/channels.hpp"
#include "varnholt/reports.hpp"

namespace varnholt {

namespace {

// Channel numbers handed to each OutputFile: 3 for the human report, 4 for the machine report and
// 5 for the statistics file.
constexpr int HUMANCHANNEL = 3, MACHINECHANNEL = 4, STATISTICSCHANNEL = 5;
constexpr std::string_view RELEASE = "Release 1.61 (2002/07/07)";
constexpr std::string_view CREDIT = "Radii of curvature of the C-alpha backbone.";

// What tells the circle report from the sphere report.
struct Layout {
    // The human title heads the human report and the machine title heads the machine report.
    std::string_view humanTitle, machineTitle;
    std::string_view afterRelease;  // "" or "."
    // Printed just before the thickness on the human report's fourth line.
    std::string_view thicknessLabel;
    std::string_view headerBlanks;  // before each memory slot number
    // Put between "thickness of" and the number in the verdict line.
    std::string_view verdictWord;
};

constexpr Layout CIRCLE{"Circling of proteins", "Circles", "", "Circular thickness [\xC5] : ", "    ", "circularily"};
constexpr Layout SPHERE{"Sphering of proteins", "Spheres", ".", "Spherical thickness [\xC5] : ", "        ",
                        "spherically"};

// Any fit other than Fit::Circles gets the sphere layout.
const Layout& layoutOf(const Result& r) { return r.fit == Fit::Circles ? CIRCLE : SPHERE; }

// A ratio to the thickness, divided in single precision as the reports define it.
float ratio(float radius, float THICKNESS) { return radius / THICKNESS; }

// One line per histogram bin, k from 1 to HISTOGRAMBINS. Each line holds the bin's upper edge in a
// 10-wide field with 2 decimals, then the bin's count in a 10-wide integer field. The file joins
// `set`, like the two reports.
void writeStatistics(const std::string& path, const Histogram& HISTOGRAM, FileSet& set) {
    files::OutputFile stats(STATISTICSCHANNEL, path, &set);
    for (int k = 1; k <= HISTOGRAMBINS; ++k) {
        // The edge is cast to float first, so the digits printed are those of the single-precision
        // value.
        const float label = static_cast<float>(binUpperEdge(k));
        // The file holds the dialogue's 4-byte counters, which wrap past 2^31.
        stats.line(Record().f(label, 10, 2).i(static_cast<std::int32_t>(HISTOGRAM[k - 1]), 10));
    }
    stats.close();
}

}  // namespace

// The reports go into a private FileSet. commit is reached only when the inner overload returns,
// so an exception thrown from it skips the commit.
void writeReports(const ReportPaths& paths, const Chain& chain, const Result& r) {
    FileSet set;
    writeReports(paths, chain, r, set);
    set.commit();
}

void writeReports(const ReportPaths& paths, const Chain& chain, const Result& r, FileSet& set) {
    // Preconditions: the result carries a histogram, and it holds exactly one local radius per
    // atom of this chain.
    if (!r.histogram || r.localRadius.size() != chain.atoms.size())
        throw std::invalid_argument("a report needs a result with a thickness, of the chain given");
    const Layout& L = layoutOf(r);
    const int NATOMS = static_cast<int>(chain.atoms.size());
    const int MEMORY = r.memory;
    const int W = r.width;
    const float THICKNESS = r.thickness;

    files::OutputFile human(HUMANCHANNEL, paths.human, &set);
    files::OutputFile machine(MACHINECHANNEL, paths.machine, &set);

    // The combination behind the thickness. Its first W entries are read here and when writing the
    // machine report.
    const std::int32_t* comb = r.combinationOf(r.thicknessAtom);

    human.line(L.humanTitle);
    human.line("Lumbrevo project. File created using Korvalinde.");
    human.line(Record().a(RELEASE, 25).text(L.afterRelease).text(" ").text(CREDIT));
    human.line(Record().text("Atom type : ").a(chain.atomType, 4));
    human.line(Record().text("Resolution [\xC5] : ").f(chain.resolution, 4, 2));
    human.line(Record().text(L.thicknessLabel).f(THICKNESS, 4, 2));
    Record combination;
    combination.text("Thickness combination : ");
    // Joins the W positions. With W = 3 the separators are ", " and then " and "; with W = 2 only
    // " and "; with W = 1 there is none.
    for (int c = 0; c < W; ++c) {
        if (c > 0) combination.text(c == W - 1 ? " and " : ", ");
        combination.i(comb[c], 3);
    }
    human.line(combination);
    human.line(Record().text("Memory : ").i(MEMORY, 3));

    machine.line(L.machineTitle);
    machine.line(Record().a(RELEASE, 25));
    machine.line(Record().a(chain.atomType, 4));
    machine.line(Record().f(chain.resolution, 4, 2));
    machine.line(Record().f(THICKNESS, 4, 2));
    Record bare;
    // The machine report gets the same positions, each in a 4-wide field, with no separators.
    for (int c = 0; c < W; ++c) bare.i(comb[c], 4);
    machine.line(bare);
    machine.line(Record().i(MEMORY, 3));

    // The statistics file is written whole at this point, while the two reports stay open for
    // their tables.
    writeStatistics(paths.statistics, *r.histogram, set);

    human.emptyLine();
    machine.emptyLine();

    Record header;
    header.text("Entry     Local   f-ratio  Dis");
    // One column group per memory slot, numbered from 1, each preceded by the layout's blanks.
    for (int k = 1; k <= MEMORY; ++k) header.text(L.headerBlanks).i(k, 2).text(". global radius ");
    header.text(" Residue");
    human.line(header);
    human.emptyLine();

    // i is 1-based; every per-atom vector is read at i - 1.
    for (int i = 1; i <= NATOMS; ++i) {
        const std::int32_t* g = r.combinationOf(i);
        // Dis is the spread of the atom's combination. For positions 5, 9 and 7, lo is 5 and hi is
        // 9, which gives 4.
        std::int32_t lo = g[0], hi = g[0];
        for (int c = 1; c < W; ++c) {
            lo = std::min(lo, g[c]);
            hi = std::max(hi, g[c]);
        }
        Record lead;
        // The local ratio is localRadius / THICKNESS; for example, 12.0 / 8.0 prints as 1.500.
        lead.i(i, 5).f(ratio(r.localRadius[i - 1], THICKNESS), 10, 3).f(r.fRatio[i - 1], 10, 3).i(hi - lo, 5);
        // Both rows start with the same four fields. The human row then adds each slot's ratio and
        // combination, and the machine row adds only the ratios.
        Record hrow = lead, mrow = lead;
        for (int k = 1; k <= MEMORY; ++k) {
            float ratioK = ratio(r.memoryRadius(i, k), THICKNESS);
            hrow.text(" (").f(ratioK, 5, 3).text(";");
            // An empty slot holds no combination: its positions are shown as zeros.
            const bool empty = r.memoryRadius(i, k) == 0.0f;
            const std::int32_t* mc = r.memoryCombination(i, k);
            for (int c = 0; c < W; ++c) hrow.i(empty ? 0 : mc[c], 4);
            hrow.text(") ");
            // In the machine row each slot is only its ratio, in a 7-wide field with 3 decimals.
            mrow.f(ratioK, 7, 3);
        }
        // Both rows end with the residue number, 8 columns wide.
        hrow.i(chain.atoms[i - 1].residue, 8);
        mrow.i(chain.atoms[i - 1].residue, 8);
        human.line(hrow);
        machine.line(mrow);
    }

    // Both reports are closed only after every atom row has been written.
    human.close();
    machine.close();
}

// The thickness is written with 3 decimals, after the layout's word, which is "circularily" or
// "spherically".
std::string verdictLine(const Result& r) {
    return Record()
        .text(" -> This protein has a thickness of ")
        .text(layoutOf(r).verdictWord)
        .text(" ")
        .f(r.thickness, 5, 3)
        .text(" Angstroem.")
        .str();
}

}  // namespace varnholt
