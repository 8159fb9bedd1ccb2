// `varnholt run` and `varnholt convert` as a script runs them: the reports of
// the dialogue program, structure input, failures, usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "program_run.hpp"

namespace fs = std::filesystem;

namespace {

// A fixture's path, quoted for the shell.
std::string structure(const std::string& name) {
    // Single quotes make the shell read the fixture path as one word.
    std::string quoted = "'";
    quoted += dataPath("structures/" + name);
    return quoted + "'";
}

// The data lines (atoms) of a coordinates file.
std::vector<std::string> atomLines(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(file);
    // The first eight lines are skipped; only the first 51 columns of each atom line are compared.
    int number = 0;
    for (std::string l; std::getline(in, l);)
        if (++number > 8) lines.push_back(l.substr(0, 51));
    return lines;
}

}  // namespace

TEST(CommandLine, RunOnCoordinatesFilesWritesTheDialoguesReports) {
    // The three fixtures go under source/ and into Source.ini, and the dialogue run with input
    // "2\n2\n" writes the reference tree under results/.
    WorkDir w;
    for (const char* f : {"five.dat", "1lcdA.hlx", "1l2yA.dat"}) w.copyData(f, std::string("source/") + f);
    w.write("Source.ini", "five.dat\n1lcdA.hlx\n1l2yA.dat\n");
    ASSERT_EQ(w.run("2\n2\n").status, 0);
    // The command-line run over the same files must reproduce that tree under run/.
    ProgramRun r = w.command("run --out run source/five.dat source/1lcdA.hlx source/1l2yA.dat");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fileTree(w.path() / "run"), fileTree(w.path() / "results"));
    EXPECT_EQ(fileTree(w.path() / "run").size(), 18u);  // three chains, two analyses, three files each
}

TEST(CommandLine, StructureFileGivesTheReportsOfItsConvertedFile) {
    WorkDir w;
    // Converting the compressed mmCIF writes one coordinates file per chain into source/, named
    // 1k6pA.dat and 1k6pB.dat as Source.ini lists.
    ASSERT_EQ(w.command("convert " + structure("1k6p.cif.gz") + " -o source/").status, 0);
    w.write("Source.ini", "1k6pA.dat\n1k6pB.dat\n");
    ASSERT_EQ(w.run("2\n2\n").status, 0);
    ProgramRun r = w.command("run --out run " + structure("1k6p.cif.gz"));
    EXPECT_EQ(r.status, 0) << r.err;
    // Equal trees mean a run straight from the structure file names its reports after the
    // converted chain files.
    EXPECT_EQ(fileTree(w.path() / "run"), fileTree(w.path() / "results"));
    EXPECT_NE(r.out.find("1k6p.cif.gz chain B, spheres: thickness "), std::string::npos);

    // The same atoms as the chain extracted elsewhere, and a name of its own.
    ASSERT_EQ(w.command("convert " + structure("1l2y.cif.gz") + " --chain A -o one.dat").status, 0);
    // The chain A converted here has the same atom columns as the stored 1l2yA.dat.
    EXPECT_EQ(atomLines(w.read("one.dat")), atomLines(dataFile("1l2yA.dat")));
}

TEST(CommandLine, EveryFormOfAnEntryGivesTheSameAtoms) {
    WorkDir w;
    const std::string pdb = dataPath("structures/1l2y.pdb.gz"), cif = dataPath("structures/1l2y.cif.gz");
    // gzip -dc writes the plain PDB and mmCIF forms into the work directory, so four forms of one
    // entry can be compared.
    ASSERT_EQ(std::system(("gzip -dc '" + pdb + "' > '" + (w.path() / "1l2y.pdb").string() + "'").c_str()), 0);
    ASSERT_EQ(std::system(("gzip -dc '" + cif + "' > '" + (w.path() / "plain.cif").string() + "'").c_str()), 0);
    std::vector<std::string> atoms;
    // The compressed files are quoted absolute paths; the plain ones are given by name, since they
    // were written into the work directory.
    for (const std::string& input : {"'" + pdb + "'", "'" + cif + "'", std::string("1l2y.pdb"), std::string("plain.cif")}) {
        ASSERT_EQ(w.command("convert " + input + " -o out.dat").status, 0) << input;
        const std::string file = w.read("out.dat");
        EXPECT_NE(file.find("Resolution [A] : 0.00\r\n"), std::string::npos) << input;  // NMR: none
        // The first form read sets the atom lines that every other form must match.
        if (atoms.empty()) atoms = atomLines(file);
        EXPECT_EQ(atomLines(file), atoms) << input;
    }
    EXPECT_EQ(atoms.size(), 20u);

    // Alternative locations: the first C-alpha met (residue 50 of 1k6p chain A has two).
    ASSERT_EQ(w.command("convert " + structure("1k6p.cif.gz") + " --chain A -o a.dat").status, 0);
    // Chain A has 99 C-alpha atoms, so the 50th line, index 49, is residue 50.
    const std::vector<std::string> a = atomLines(w.read("a.dat"));
    ASSERT_EQ(a.size(), 99u);
    // Columns 5 to 43 hold the three coordinates and the residue number.
    EXPECT_EQ(a[49].substr(5, 39), "     2.801    -5.050    10.589       50");

    // Insertion codes: 412, 412A and 412B of 1ncb chain N are three residues.
    ASSERT_EQ(w.command("convert " + structure("1ncb.cif.gz") + " --chain N -o n.dat").status, 0);
    const std::vector<std::string> n = atomLines(w.read("n.dat"));
    EXPECT_EQ(n.size(), 389u);
    // Columns 35 to 43 hold the residue number, so three lines show 412.
    EXPECT_EQ(std::count_if(n.begin(), n.end(), [](const std::string& l) { return l.substr(35, 9) == "      412"; }), 3);
}

TEST(CommandLine, AnInputThatFailsIsNamedAndTheOthersGoOn) {
    // Builds count CA records of chain A, residue k at x0 + 3.8k with small y and z swings, ending
    // with END.
    auto pdbAtoms = [](int count, double x) {
        std::string s;
        for (int k = 1; k <= count; ++k) {
            char line[100];
            std::snprintf(line, sizeof line, "ATOM  %5d  CA  GLY A%4d    %8.3f%8.3f%8.3f  1.00 10.00           C\n",
                          k, k, x + 3.8 * k, 1.5 * (k % 2), 0.7 * (k % 3));
            s += line;
        }
        return s + "END\n";
    };
    // An mmCIF atom_site loop of five atoms; atom 4's x of 1234567.891 is wider than a coordinates
    // file's 10 columns.
    std::string farCif = "data_FAR\nloop_\n";
    for (const char* item : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                             "label_asym_id", "label_entity_id", "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z",
                             "occupancy", "B_iso_or_equiv", "auth_seq_id", "auth_asym_id", "pdbx_PDB_model_num"})
        farCif += std::string("_atom_site.") + item + "\n";
    for (int k = 1; k <= 5; ++k)
        farCif += "ATOM " + std::to_string(k) + " C CA . GLY A 1 " + std::to_string(k) + " " +
                  (k == 4 ? "1234567.891" : std::to_string(3.8 * k)) + " " + std::to_string(k % 2) + " " +
                  std::to_string(k % 3) + " 1 10 " + std::to_string(k) + " A 1\n";
    // Each case gives the input argument, the content to write for it, and the last line expected
    // on standard error.
    struct Case {
        std::string input, setUp, line;
    } cases[] = {
        {"gone.cif", "", "varnholt: gone.cif: file not found\n"},
        {"junk.txt", "not a structure at all\n", "varnholt: junk.txt: neither a coordinates file nor a structure file with atoms\n"},
        {"empty.pdb", "", "varnholt: empty.pdb: the file is empty\n"},
        {"short.pdb", pdbAtoms(3, 0), "varnholt: short.pdb chain A: it holds 3 C-alpha atoms; circles need at least 4\n"},
        {"four.pdb", pdbAtoms(4, 0), "varnholt: four.pdb chain A: it holds 4 C-alpha atoms; spheres need at least 5\n"},
        {"far.cif", farCif,
         "varnholt: far.cif: residue 4 of chain A: a coordinate does not fit the 10 columns of a coordinates file\n"},
        {structure("4p5j.cif.gz"), "", "no protein chain in model 1\n"},
        {"--chain C " + structure("1k6p.cif.gz"), "", "no chain C in model 1 (protein chains: A, B)\n"},
        {"--model 2 " + structure("1k6p.cif.gz"), "", "no model 2 (models: 1)\n"},
    };
    // Each case gets a fresh work directory, with the failing input between two good ones, so
    // inputs before and after it must still be analysed.
    for (const Case& c : cases) {
        WorkDir w;
        w.copyData("five.dat", "five.dat");
        w.copyData("1lcdA.hlx", "1lcdA.hlx");
        // Nothing is written for gone.cif, so it is missing; empty.pdb is written with no content.
        if (!c.setUp.empty() || c.input == "empty.pdb") w.write(c.input, c.setUp);
        ProgramRun r = w.command("run --quiet five.dat " + c.input + " 1lcdA.hlx");
        // Status 1 means an input failed and the run still carried on.
        EXPECT_EQ(r.status, 1) << c.input;
        ASSERT_GE(r.err.size(), c.line.size()) << c.input;
        EXPECT_EQ(r.err.substr(r.err.size() - c.line.size()), c.line) << c.input;
        // Under --quiet the failure message must be the only line on standard error, and nothing
        // goes to standard output.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        // The earlier input's sphere report must match the fixture exactly.
        EXPECT_EQ(w.read("results/whole/human/five.sph"), dataFile("expected/five/human_five.sph")) << c.input;
        EXPECT_TRUE(w.exists("results/helix/machine/1lcdA.sdt")) << c.input;
    }
    // Residue numbers below zero (tags before the first residue) are read as they are.
    {
        WorkDir w;
        std::string pdb = pdbAtoms(6, 0);
        // Renumbers residues 1 to 6 as −3 to 2 inside the right-aligned four-column field after
        // "GLY A".
        for (int k = 1; k <= 6; ++k) {
            const std::string number = std::to_string(k), shifted = std::to_string(k - 4);
            const std::size_t at = pdb.find("GLY A" + std::string(4 - number.size(), ' ') + number);
            // at + 5 skips "GLY A" to the start of the four-column residue number.
            pdb.replace(at + 5, 4, std::string(4 - shifted.size(), ' ') + shifted);
        }
        w.write("tag.pdb", pdb);
        ASSERT_EQ(w.command("convert tag.pdb -o tag.dat").status, 0);
        // The first atom keeps its number −3 rather than being renumbered.
        EXPECT_EQ(atomLines(w.read("tag.dat"))[0].substr(35, 9), "       -3");
    }
    // A chain of four atoms still has its circle reports.
    WorkDir w;
    // Four atoms are enough for circles but one short for spheres.
    w.write("four.pdb", pdbAtoms(4, 0));
    // Status 1 reports the failed sphere analysis, while the circle report is still written.
    EXPECT_EQ(w.command("run four.pdb").status, 1);
    EXPECT_TRUE(w.exists("results/whole/machine/fourA.cdt"));
}

// Where data and messages go at the edges: the summary table alone on
// standard output, a list that names nothing, a converted chain to
// standard output, and what a number option allows.
TEST(CommandLine, EdgesOfTheOptions) {
    WorkDir w;
    w.copyData("five.dat", "five.dat");
    // With --summary -, the table goes to standard output and the per-input messages to standard
    // error.
    ProgramRun r = w.command("run --summary - five.dat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 6), "input\t");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);  // the header and two rows: no result line
    EXPECT_NE(r.err.find("five.dat, spheres: thickness 2.550 Angstrom"), std::string::npos) << r.err;

    // A list that holds only blank and space-only lines names no input.
    w.write("empty.txt", "\n  \n");
    r = w.command("run --list empty.txt");
    // Status 2 treats an empty list as a usage error, not as a failed input.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "varnholt: run: no input (the list empty.txt names none)\n");

    w.copyData("structures/1k6p.cif.gz", "1k6p.cif.gz");
    ASSERT_EQ(w.command("convert 1k6p.cif.gz --chain B -o b.dat").status, 0);
    // With -o -, the converted chain goes to standard output and must match the file written with
    // -o.
    r = w.command("convert 1k6p.cif.gz --chain B -o -");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, w.read("b.dat"));
    EXPECT_EQ(w.command("convert 1k6p.cif.gz -o -").status, 1);  // two chains, one output
    // The refused conversion leaves no file named "-".
    EXPECT_FALSE(w.exists("-"));

    // --threads allows 0 and up, --model only 1 and up, and a fraction is refused; each is a usage
    // error whose message starts standard error.
    for (const auto& [arguments, message] : std::vector<std::pair<std::string, std::string>>{
             {"run --threads -1 five.dat", "--threads: -1 is not a whole number from 0 up\n"},
             {"run --model 0 five.dat", "--model: 0 is not a whole number from 1 up\n"},
             {"convert --model 1.5 1k6p.cif.gz", "--model: 1.5 is not a whole number from 1 up\n"}}) {
        r = w.command(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.substr(0, message.size()), message) << arguments;
    }
}

// Two inputs whose reports take the same names: the later is refused before
// any work on it, naming the earlier, and the reports stay the earlier's.
TEST(CommandLine, ARunNeverOverwritesAReportItWrote) {
    WorkDir w;
    // d1/X.dat and d2/X.dat share the name X, and both compressed 1l2y forms give chain A, whose
    // reports are named aA.
    std::filesystem::create_directories(w.path() / "d1");
    std::filesystem::create_directories(w.path() / "d2");
    w.copyData("five.dat", "d1/X.dat");
    w.copyData("1l2yA.dat", "d2/X.dat");
    w.copyData("structures/1l2y.cif.gz", "a.cif.gz");
    w.copyData("structures/1l2y.pdb.gz", "a.pdb.gz");
    // A run of just the earlier inputs writes the reference tree under alone/.
    ASSERT_EQ(w.command("run --quiet --out alone d1/X.dat a.cif.gz").status, 0);
    const ProgramRun r = w.command("run --quiet --summary table.tsv d1/X.dat d2/X.dat a.cif.gz a.pdb.gz");
    // Refusing the later inputs gives status 1 with one message for each.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "varnholt: d2/X.dat: not analysed: its reports would replace those this run wrote for d1/X.dat "
              "(whole/X.*)\n"
              "varnholt: a.pdb.gz chain A: not analysed: its reports would replace those this run wrote for a.cif.gz "
              "chain A (whole/aA.*)\n");
    // The later inputs wrote nothing, so the results tree equals the reference.
    EXPECT_EQ(fileTree(w.path() / "results"), fileTree(w.path() / "alone"));
    const std::string table = w.read("table.tsv");
    // Only d1/X.dat and a.cif.gz chain A reach the summary table.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5);  // a header, two rows each
}

TEST(CommandLine, UsageErrors) {
    WorkDir w;
    w.copyData("five.dat", "five.dat");
    // A missing input, an unknown option, a fit value the parser refuses, a model of 0, an unknown
    // command and convert with no input.
    for (const char* arguments : {"run", "run --bogus five.dat", "run --fit spheres five.dat", "run --model 0 five.dat",
                                  "frobnicate", "convert"}) {
        ProgramRun r = w.command(arguments);
        // Every usage error exits 2 with a message on standard error and nothing on standard
        // output.
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_NE(r.err, "") << arguments;
        EXPECT_EQ(r.out, "") << arguments;
    }
    // Help and version requests exit 0 and print to standard output.
    for (const char* arguments : {"--help", "run --help", "convert --help", "--version"}) {
        ProgramRun r = w.command(arguments);
        EXPECT_EQ(r.status, 0) << arguments;
        EXPECT_NE(r.out, "") << arguments;
    }
    EXPECT_NE(w.command("run --help").out.find("Examples:"), std::string::npos);
}

// A kernel set the machine cannot run (or that does not exist) is refused
// before any work, by `run` and by the dialogue alike; --version says which
// sets there are and which one runs.
TEST(CommandLine, KernelSetsAreNamedAndAWrongOneRefused) {
    WorkDir w;
    w.copyData("five.dat", "source/five.dat");
    const std::string version = w.command("--version").out;
    const std::string label = "kernel sets this machine runs: ";
    const std::size_t from = version.find(label);
    ASSERT_NE(from, std::string::npos) << version;
    // The list runs from the end of the label to the end of its line, so its length is the newline
    // position minus the list's start.
    const std::string sets = version.substr(from + label.size(), version.find('\n', from) - from - label.size());
    EXPECT_NE(sets.find("baseline"), std::string::npos) << version;
    // VARNHOLT_KERNELS=baseline must make --version report baseline as the set in use.
    EXPECT_NE(w.command("--version", "VARNHOLT_KERNELS=baseline").out.find("kernel set in use: baseline"),
              std::string::npos);
    for (const bool dialogue : {false, true}) {
        // The dialogue path feeds input "1\nfive.dat\n2\n"; both paths get the same unknown kernel
        // set.
        const ProgramRun r = dialogue ? w.run("1\nfive.dat\n2\n", "VARNHOLT_KERNELS=sse9")
                                      : w.command("run five.dat", "VARNHOLT_KERNELS=sse9");
        EXPECT_EQ(r.status, 2) << dialogue;
        // The refusal names the variable and repeats the sets --version listed.
        EXPECT_EQ(r.err, "varnholt: VARNHOLT_KERNELS=sse9 names no kernel set this machine runs (it runs: " + sets + ")\n")
            << dialogue;
        EXPECT_EQ(r.out, "") << dialogue;
        // No circle report exists, so the refusal came before any work.
        EXPECT_FALSE(w.exists("results/whole/machine/five.cir")) << dialogue;
    }
}
