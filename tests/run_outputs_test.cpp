// What `varnholt run` writes besides the reports: the summary table, the
// JSON files and the annotated structure hold the numbers of the machine report.
#include <gemmi/gz.hpp>
#include <gemmi/mmread.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/json_output.hpp"
#include "program_run.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/report_reader.hpp"
#include "varnholt/reports.hpp"
#include "varnholt/text_fields.hpp"

namespace {

// getline drops each separator, and a trailing one adds no empty part: "a\nb\n" gives {"a", "b"},
// and empty text gives none.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// Each machine-report line ends in CR, which the loop strips. The first eight lines are a header,
// so element 0 is atom 1's row.
std::vector<std::string> machineRows(const std::string& report) {
    std::vector<std::string> lines = split(report, '\n');
    for (std::string& l : lines) l.pop_back();  // CR
    return {lines.begin() + 8, lines.end()};
}

// A JSON null reads as 0, the same fallback the rows below rebuild from.
float asFloat(const nlohmann::json& v) { return v.is_null() ? 0.0f : static_cast<float>(v.get<double>()); }

}  // namespace

// Chain B of 1k6p is run once with JSON, annotation and a summary table. The JSON numbers are then
// checked against the summary, the machine report, the statistics file and the annotated
// structure.
TEST(RunOutputs, SummaryJsonAndAnnotationCarryTheReportsNumbers) {
    WorkDir w;
    ProgramRun r = w.command("run --chain B --json --annotate --summary table.tsv '" +
                             dataPath("structures/1k6p.cif.gz") + "' --quiet");
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<std::string> table = split(w.read("table.tsv"), '\n');
    // A header, then one row per fit: circles first, then spheres.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], "input\tentry\tmodel\tchain\tatoms\tanalysis\tthickness\tthickness_residues\tdegenerate\t"
                        "skipped_share\tseconds");
    for (int row = 1; row <= 2; ++row) {
        const std::vector<std::string> cells = split(table[row], '\t');
        ASSERT_EQ(cells.size(), 11u);
        EXPECT_EQ(cells[1], "1K6P");
        EXPECT_EQ(cells[3], "B");
        // cells[4] is the atom count, matching the 99 report rows below.
        EXPECT_EQ(cells[4], "99");
        EXPECT_EQ(cells[5], row == 1 ? "circles" : "spheres");
    }

    for (const char* ext : {"cir", "sph"}) {
        const std::string name = std::string("1k6pB.") + ext;
        const nlohmann::json doc = nlohmann::json::parse(w.read("results/whole/json/" + name + ".json"));
        const std::vector<std::string> rows = machineRows(w.read("results/whole/machine/" + name));
        const float thickness = asFloat(doc["thickness"]);
        const std::vector<std::string> summary = split(table[ext == std::string("cir") ? 1 : 2], '\t');
        // Column 6 is thickness, and the table must print it so it reads back as the JSON's float
        // exactly.
        EXPECT_EQ(std::stof(summary[6]), thickness);
        const nlohmann::json& residues = doc["residues"];
        ASSERT_EQ(rows.size(), 99u);
        ASSERT_EQ(residues["number"].size(), 99u);
        for (std::size_t a = 0; a < rows.size(); ++a) {
            varnholt::Record row;
            // The row layout: atom index in 5 columns, then local radius over thickness in 10
            // columns with 3 decimals, f ratio likewise, spread in 5, each memory ratio in 7 with
            // 3 decimals, and the residue number in 8.
            row.i(long(a + 1), 5).f(asFloat(residues["local_radius"][a]) / thickness, 10, 3);
            row.f(asFloat(residues["f_ratio"][a]), 10, 3);
            const nlohmann::json& comb = residues["global_combination"][a];
            std::vector<int> numbers;
            // The spread is of positions; these residue numbers run 1 to 99 without a gap, and the
            // one position past the chain (a sphere's local combination at the end) is null.
            for (const auto& c : comb) numbers.push_back(c.is_null() ? 100 : c.get<int>());
            // The spread is the largest position minus the smallest: a combination {3, 17, 42}
            // gives 39.
            row.i(*std::max_element(numbers.begin(), numbers.end()) - *std::min_element(numbers.begin(), numbers.end()), 5);
            for (const auto& m : residues["memory_radii"][a]) row.f(asFloat(m) / thickness, 7, 3);
            row.i(residues["number"][a].get<int>(), 8);
            EXPECT_EQ(row.str(), rows[a]) << name << " atom " << a + 1;
        }
        std::vector<std::string> statistics = split(w.read("results/whole/machine/1k6pB." +
                                                           std::string(ext == std::string("cir") ? "cdt" : "sdt")),
                                                    '\n');
        // Each statistics line holds a 10-column bin label, so the count starts at column 10. All
        // 200 bins must equal the JSON counts.
        for (int b = 0; b < 200; ++b)
            EXPECT_EQ(std::stol(statistics[b].substr(10)), doc["histogram"]["counts"][b].get<long>()) << b;
        // The secondary structure the file declares, for plots drawn from the JSON alone.
        EXPECT_EQ(doc["helices"], nlohmann::json::parse("[[86, 91]]")) << name;
        // Ten strands, the first covering residues 96 to 98.
        EXPECT_EQ(doc["strands"].size(), 10u) << name;
        EXPECT_EQ(doc["strands"][0], nlohmann::json::parse("[96, 98]")) << name;

        // The annotated chain: one C-alpha atom per residue, the global radius as B-factor.
        const gemmi::Structure annotated =
            gemmi::read_structure(gemmi::MaybeGzipped((w.path() / ("results/whole/annotated/" + name + ".cif")).string()));
        std::vector<const gemmi::Atom*> atoms;
        for (const gemmi::Chain& chain : annotated.models.at(0).chains)
            for (const gemmi::Residue& res : chain.residues)
                for (const gemmi::Atom& atom : res.atoms) atoms.push_back(&atom);
        ASSERT_EQ(atoms.size(), 99u) << name;
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            EXPECT_EQ(atoms[a]->name, "CA");
            // A tolerance of 0.006 allows the structure file to hold these values rounded to two
            // decimals. Occupancy carries the f ratio.
            EXPECT_NEAR(atoms[a]->b_iso, asFloat(residues["global_radius"][a]), 0.006) << name << " atom " << a + 1;
            EXPECT_NEAR(atoms[a]->occ, asFloat(residues["f_ratio"][a]), 0.006) << name << " atom " << a + 1;
        }
    }
}

// A bin past 2^31 (the last one of any chain from about 470 atoms on): the
// JSON file holds the whole count, the statistics file the dialogue's 4-byte
// counter, which wraps.
TEST(RunOutputs, CountsPast32BitsStayWholeInJsonAndWrapInTheStatisticsFile) {
    // Eight atoms are enough. The last two bins are then set by hand past 32 bits.
    const WorkDir dir;
    dir.write("walk.dat", walkChainFile(8));
    const varnholt::Chain chain = *varnholt::readCoordinatesFile((dir.path() / "walk.dat").string());
    varnholt::Result result = varnholt::analyse(chain, varnholt::Fit::Spheres);
    ASSERT_TRUE(result.histogram.has_value());
    (*result.histogram)[198] = (std::int64_t(1) << 31) + 7;
    (*result.histogram)[199] = (std::int64_t(1) << 32) + 5;

    varnholt::FileSet set;
    cli::writeResultJson((dir.path() / "walk.json").string(), {"walk.dat", "walk", "NA", "NA"}, chain, result, nullptr,
                         set);
    // The JSON file is read back only after the FileSet commits.
    set.commit();
    const nlohmann::json doc = nlohmann::json::parse(dir.read("walk.json"));
    EXPECT_EQ(doc["histogram"]["counts"][198].get<std::int64_t>(), (std::int64_t(1) << 31) + 7);
    EXPECT_EQ(doc["histogram"]["counts"][199].get<std::int64_t>(), (std::int64_t(1) << 32) + 5);

    const varnholt::ReportPaths paths{(dir.path() / "walk.txt").string(), (dir.path() / "walk.sph").string(),
                                      (dir.path() / "walk.sdt").string()};
    varnholt::writeReports(paths, chain, result);
    const std::vector<std::string> statistics = split(dir.read("walk.sdt"), '\n');
    // An 11-character value overflows the 10-column field, which is printed as asterisks.
    EXPECT_EQ(statistics[198], "      2.99**********\r");  // -2147483641 needs 11 columns
    EXPECT_EQ(statistics[199], "      3.00         5\r");
}

// The library reads back what it wrote: every field of the machine report
// and every count of the statistics file, printed again, is the field it
// was read from.
TEST(RunOutputs, ReportsReadBackAsTheyWereWritten) {
    // 30 atoms, both fits: everything the reader returns, printed again, must match the written
    // text.
    const WorkDir dir;
    dir.write("walk.dat", walkChainFile(30));
    const varnholt::Chain chain = *varnholt::readCoordinatesFile((dir.path() / "walk.dat").string());
    for (varnholt::Fit fit : {varnholt::Fit::Circles, varnholt::Fit::Spheres}) {
        const varnholt::Result r = varnholt::analyse(chain, fit);
        const varnholt::ReportPaths paths{(dir.path() / "walk.txt").string(), (dir.path() / "walk.m").string(),
                                          (dir.path() / "walk.dt").string()};
        varnholt::writeReports(paths, chain, r);
        const varnholt::MachineReport back = varnholt::readMachineReport(paths.machine);
        EXPECT_EQ(back.fit, fit);
        EXPECT_EQ(back.memory, r.memory);
        // The thickness combination is the `width` atoms stored from combinationOf(thicknessAtom).
        EXPECT_EQ(back.thicknessCombination,
                  std::vector<std::int32_t>(r.combinationOf(r.thicknessAtom), r.combinationOf(r.thicknessAtom) + r.width));
        ASSERT_EQ(back.residues.size(), chain.atoms.size());
        const std::vector<std::string> rows = machineRows(dir.read("walk.m"));
        for (std::size_t a = 0; a < rows.size(); ++a) {
            varnholt::Record row;
            row.i(long(a + 1), 5).f(back.localRatio[a], 10, 3).f(back.fRatio[a], 10, 3).i(back.spread[a], 5);
            for (int k = 0; k < back.memory; ++k) row.f(back.memoryRatios[a * back.memory + k], 7, 3);
            row.i(back.residues[a], 8);
            EXPECT_EQ(row.str(), rows[a]) << varnholt::name(fit) << " atom " << a + 1;
        }
        // The statistics reader must return all 200 counts as the analysis made them.
        EXPECT_EQ(varnholt::readStatisticsFile(paths.statistics), *r.histogram);
    }
    dir.write("other.txt", "Circling, but not a report\n");
    // A file that is not a report must throw FileError from both readers, not give partial data.
    EXPECT_THROW(varnholt::readMachineReport((dir.path() / "other.txt").string()), varnholt::FileError);
    EXPECT_THROW(varnholt::readStatisticsFile((dir.path() / "other.txt").string()), varnholt::FileError);
}
