// The built program run as a user runs it: answers on standard input, a
// working directory with source/, Source.ini and the results tree.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

#include "program_run.hpp"

namespace {

// The program writes CRLF line ends, and most of its lines begin with a space; these strings must
// match its console output byte for byte.
const std::string DIALOGUE_HEAD =
    " Varnholt\r\n \r\n How many proteins would you like to process ?\r\n \r\n"
    " -> Type 1 for a single input file or\r\n -> Type 2 for a list of files provided in Source.ini\r\n \r\n"
    " Please choose your option now :  \r\n";
const std::string FIT_QUESTION =
    " What would you like to fit into the protein ?\r\n \r\n -> Type 1 for fitting circles only\r\n"
    " -> Type 2 for fitting both - circles and spheres\r\n \r\n Please choose your option now :  \r\n";
const std::string FINISHED = "Program execution finished\r\n \r\n";
const std::string STATISTICS = " Second run. Statistics running...\r\n \r\n \r\n";

// Echoes the Source.ini entries, then right-aligns the count in three columns: five entries give "
// 5". It is used here only with counts of at most three digits.
std::string listed(const std::vector<std::string>& entries) {
    std::string s = " Opening Source.ini...\r\n \r\n";
    for (const std::string& e : entries) s += " " + e + "\r\n";
    std::string count = std::to_string(entries.size());
    return s + " \r\n You have chosen " + std::string(3 - count.size(), ' ') + count + " files to process\r\n \r\n";
}

// The entry is passed as the program pads it, to twelve characters ("five.dat    ").
std::string processing(const std::string& entry) { return " Processing now file " + entry + "\r\n \r\n"; }

// Each line is taken to end in CR, because the program's files use CRLF, so the last character is
// dropped unconditionally.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));  // drop CR
    return lines;
}

// One chain of the test data, listed alone, through both analyses.
ProgramRun runBothAnalyses(WorkDir& w, const std::string& file) {
    // Answers "2" (use the list in Source.ini) and then "2" (circles and spheres).
    w.copyData(file, "source/" + file);
    w.write("Source.ini", file + "\n");
    return w.run("2\n2\n");
}

}  // namespace

TEST(EndToEnd, WorkedFiveAtomChainWithCirclesAndSpheres) {
    WorkDir w;
    ProgramRun r = runBothAnalyses(w, "five.dat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, dataFile("expected/five/console.txt"));
    // The run prints a circle thickness of 2.139 and then a sphere thickness of 2.550, with "First
    // run successfully completed..." between the two passes.
    EXPECT_EQ(r.out, DIALOGUE_HEAD + listed({"five.dat    "}) + FIT_QUESTION + processing("five.dat    ") + STATISTICS +
                         " -> This protein has a thickness of circularily 2.139 Angstroem.\r\n \r\n"
                         "First run successfully completed...\r\n" +
                         STATISTICS + " -> This protein has a thickness of spherically 2.550 Angstroem.\r\n \r\n" +
                         FINISHED);
    // A .dat file reports under results/whole; each fit has a human and a machine copy.
    for (const char* kind : {"human", "machine"})
        for (const char* ext : {"cir", "sph"})
            EXPECT_EQ(w.read(std::string("results/whole/") + kind + "/five." + ext),
                      dataFile(std::string("expected/five/") + kind + "_five." + ext))
                << kind << " " << ext;
    // The statistics files .cdt and .sdt exist only in the machine tree.
    for (const char* ext : {"cdt", "sdt"})
        EXPECT_EQ(w.read(std::string("results/whole/machine/five.") + ext),
                  dataFile(std::string("expected/five/machine_five.") + ext));
}

TEST(EndToEnd, SingleFileModeCirclesOnly) {
    WorkDir w;
    w.copyData("five.dat", "source/five.hlx");
    // Every first answer other than 2, even "," which is not a number, leads to the single-file
    // prompt. The name line is read up to its first word, and the fit answer 3 gives circles only.
    for (const char* first : {"1", "0", "-1", ","}) {
        ProgramRun r = w.run(std::string(first) + "\n\n  five.hlx and more\n3\n");
        EXPECT_EQ(r.status, 0) << first;
        EXPECT_EQ(r.out, DIALOGUE_HEAD + " Please provide the filename of the import file:  \r\n" + FIT_QUESTION +
                             processing("five.hlx    ") + STATISTICS +
                             " -> This protein has a thickness of circularily 2.139 Angstroem.\r\n \r\n" + FINISHED)
            << first;
    }
    // A .hlx file reports under results/helix.
    EXPECT_EQ(w.read("results/helix/human/five.cir"), dataFile("expected/five/human_five.cir"));
    EXPECT_FALSE(w.exists("results/helix/human/five.sph"));
}

TEST(EndToEnd, FilesThatGetNoReportAreNamedAndSkipped) {
    WorkDir w;
    w.copyData("notcoords.dat", "source/notcrd.dat");
    w.copyData("three.dat", "source/three.dat");
    w.copyData("five.dat", "source/nodot");
    w.copyData("five.dat", "source/abcdefghi.da");
    w.copyData("four.dat", "source/four.dat");
    // Source.ini entries are cut to twelve characters, so "abcdefghi.dat" names the copied file
    // abcdefghi.da; the CRLF on the last entry still reads.
    w.write("Source.ini", "notcrd.dat\nthree.dat\nnodot\nabcdefghi.dat\nfour.dat\r\n");
    ProgramRun r = w.run("2\n2\n");
    EXPECT_EQ(r.status, 0);
    // notcrd.dat fails the header check, three.dat has too few atoms for circles, and both nodot
    // and abcdefghi.da (whose dot is the tenth character) fail the rule that a dot must appear
    // among the first 9 characters.
    std::string expected = DIALOGUE_HEAD +
                           listed({"notcrd.dat  ", "three.dat   ", "nodot       ", "abcdefghi.da", "four.dat    "}) +
                           FIT_QUESTION + processing("notcrd.dat  ") +
                           "This is not an atom coordinates file\r\n"
                           " -> No report for notcrd.dat: it is not an atom coordinates file.\r\n \r\n" +
                           processing("three.dat   ") +
                           " -> No report for three.dat: it holds 3 atoms; circles need at least 4.\r\n \r\n" +
                           processing("nodot       ") +
                           " -> No report for nodot: the name needs a \".\" among its first 9 characters to make "
                           "the report names.\r\n \r\n" +
                           processing("abcdefghi.da") +
                           " -> No report for abcdefghi.da: the name needs a \".\" among its first 9 characters to "
                           "make the report names.\r\n \r\n" +
                           processing("four.dat    ");
    // Only the prefix is spelled out, because four.dat's circle pass prints a thickness that is
    // not written here.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    std::string rest = r.out.substr(expected.size());
    EXPECT_EQ(rest.substr(0, STATISTICS.size()), STATISTICS);
    // Four atoms are enough for circles but not for spheres, so four.cdt is written and four.sdt
    // is not.
    EXPECT_NE(rest.find(" -> No sphere report for four.dat: it holds 4 atoms; spheres need at least 5.\r\n \r\n" +
                        FINISHED),
              std::string::npos);
    EXPECT_TRUE(w.exists("results/whole/machine/four.cdt"));
    EXPECT_FALSE(w.exists("results/whole/machine/four.sdt"));

    // A straight chain: every triple and quadruple is degenerate, no atom has a radius.
    w.copyData("line.dat", "source/line.dat");
    w.write("Source.ini", "line.dat\n");
    r = w.run("2\n2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(processing("line.dat    ") +
                         " -> No circle report for line.dat: no atom has a radius (every combination through it is "
                         "degenerate).\r\n \r\nFirst run successfully completed...\r\n -> No sphere report for "
                         "line.dat: no atom has a radius (every combination through it is degenerate).\r\n \r\n" +
                         FINISHED),
              std::string::npos);
    // Without a radius there is no circle report, so no statistics file is written either.
    EXPECT_FALSE(w.exists("results/whole/machine/line.cdt"));

    // Atoms so far apart that the sphere determinants overflow: their radii
    // are no numbers, which no minimum takes; the line says so, not that the
    // quadruples were degenerate (one of five is).
    w.copyData("far.dat", "source/far.dat");
    w.write("Source.ini", "far.dat\n");
    r = w.run("2\n2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("First run successfully completed...\r\n -> No sphere report for far.dat: no atom has a "
                         "radius (the sphere computation overflows 32-bit floats: coordinates of 1e4 Angstrom or "
                         "more).\r\n \r\n" + FINISHED),
              std::string::npos)
        << r.out;
    // The circle pass on far.dat still produces a report; only the sphere pass overflows.
    EXPECT_TRUE(w.exists("results/whole/machine/far.cdt"));
}

TEST(EndToEnd, ListFileCounts) {
    WorkDir w;
    // The comma expression writes an empty Source.ini and then runs. With a count of 0 the program
    // asks the fit question and finishes without processing anything.
    ProgramRun empty = (w.write("Source.ini", ""), w.run("2\n1\n"));
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, DIALOGUE_HEAD + listed({}) + FIT_QUESTION + FINISHED);

    std::string many;
    // A count of 1000 does not fit in three columns and prints as "***". Since no missing.dat
    // exists, the run then fails.
    for (int k = 0; k < 1000; ++k) many += "missing.dat\n";
    w.write("Source.ini", many);
    ProgramRun r = w.run("2\n1\n");
    EXPECT_NE(r.out.find(" You have chosen *** files to process\r\n"), std::string::npos);
    EXPECT_NE(r.status, 0);

    // The echo cuts the name to its first twelve characters.
    w.write("Source.ini", "a-very-long-name.dat\n");
    EXPECT_NE(w.run("2\n1\n").out.find(" a-very-long-\r\n"), std::string::npos);
}

TEST(EndToEnd, FailuresStopTheRunWithOneLineOnStderr) {
    struct Case {
        std::string answers, sourceIni;
        std::string stdoutTail, stderrLine;
    } cases[] = {
        {"2\n1\n", "", " Opening Source.ini...\r\n \r\n", "varnholt: file not found: channel 1 (file Source.ini)\n"},
        {"2.0\n", "five.dat\n", " Please choose your option now : ",
         "varnholt: conversion failure: the answer '2.0' is not an integer: console\n"},
        {"", "five.dat\n", " Please choose your option now : ",
         "varnholt: end of input while an answer is awaited: console\n"},
        {"2\n", "five.dat\n", " Please choose your option now : ",
         "varnholt: end of input while an answer is awaited: console\n"},
        {"2\n1\n", "five.dat\n\n", processing("            "),
         "varnholt: cannot open file (it is a directory): channel 2 (file source/)\n"},
        {"2\n1\n", "gone.dat\n", processing("gone.dat    "), "varnholt: file not found: channel 2 (file source/gone.dat)\n"},
    };
    // Each failure exits with status 1, writes one stderr line, and leaves stdout ending where the
    // run stopped.
    for (const Case& c : cases) {
        WorkDir w;
        w.copyData("five.dat", "source/five.dat");
        if (!c.sourceIni.empty()) w.write("Source.ini", c.sourceIni);
        ProgramRun r = w.run(c.answers);
        EXPECT_EQ(r.status, 1) << c.stderrLine;
        EXPECT_EQ(r.err, c.stderrLine);
        ASSERT_GE(r.out.size(), c.stdoutTail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.stdoutTail.size()), c.stdoutTail) << c.stderrLine;
    }
}

TEST(EndToEnd, MissingReportDirectoryStopsAfterCompleteEarlierReports) {
    WorkDir w;
    w.copyData("five.dat", "source/five.dat");
    w.copyData("five.dat", "source/five.hlx");
    w.write("Source.ini", "five.dat\nfive.hlx\n");
    // The five.dat reports go to results/whole and finish complete; the five.hlx reports then fail
    // when opening channel 4 in the removed helix tree.
    std::filesystem::remove_all(w.path() / "results/helix/machine");
    ProgramRun r = w.run("2\n2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnholt: cannot open file for writing (No such file or directory): channel 4 "
                     "(file results/helix/machine/five.cir)\n");
    EXPECT_EQ(w.read("results/whole/human/five.sph"), dataFile("expected/five/human_five.sph"));
    EXPECT_EQ(w.read("results/whole/machine/five.sdt"), dataFile("expected/five/machine_five.sdt"));
}

TEST(EndToEnd, RealChainInvariants) {
    WorkDir w;
    ProgramRun r = runBothAnalyses(w, "1l2yA.dat");
    ASSERT_EQ(r.status, 0);
    // 20 atoms give C(20,3) = 1140 triples and 1140 × 17 / 4 = 4845 quadruples, which is C(20,4).
    const long n = 20;
    const long triples = n * (n - 1) * (n - 2) / 6, quadruples = triples * (n - 3) / 4;
    for (auto [stats, total] : {std::pair{"cdt", triples}, std::pair{"sdt", quadruples}}) {
        std::vector<std::string> lines = linesOf(w.read(std::string("results/whole/machine/1l2yA.") + stats));
        ASSERT_EQ(lines.size(), 200u);
        long sum = 0;
        // Each of the 200 histogram lines has a ten-character label followed by a count, so the
        // counts sum to every combination.
        for (const std::string& l : lines) sum += std::stol(l.substr(10));
        EXPECT_EQ(sum, total) << stats;  // this chain has no degenerate combination
        EXPECT_GE(std::stol(lines[0].substr(10)), 1);
        // The last label is 3.00.
        EXPECT_EQ(lines[199].substr(0, 10), "      3.00");
    }
    EXPECT_NE(w.read("results/whole/machine/1l2yA.cdt"), w.read("results/whole/machine/1l2yA.sdt"));
    // Each atom row in the human file has 22 twelve-character columns for circles and 26 for
    // spheres, against 7 in the machine file; the two files agree on the row's first 30 and last 8
    // characters.
    for (auto [ext, group] : {std::pair{"cir", 22u}, std::pair{"sph", 26u}}) {
        std::vector<std::string> human = linesOf(w.read(std::string("results/whole/human/1l2yA.") + ext));
        std::vector<std::string> machine = linesOf(w.read(std::string("results/whole/machine/1l2yA.") + ext));
        // The human files have 11 lines before the atom rows, and the machine files have 8.
        ASSERT_EQ(human.size(), 11u + n);
        ASSERT_EQ(machine.size(), 8u + n);
        for (int i = 0; i < n; ++i) {
            const std::string& h = human[11 + i];
            const std::string& m = machine[8 + i];
            EXPECT_EQ(h.size(), 30 + group * 12 + 8);
            EXPECT_EQ(m.size(), 30u + 7 * 12 + 8);
            EXPECT_EQ(h.substr(0, 30), m.substr(0, 30));
            EXPECT_EQ(h.substr(h.size() - 8), m.substr(m.size() - 8));
        }
    }
}

TEST(EndToEnd, SameOutputForEveryEngineAndThreadCount) {
    // Collects stdout, stderr, the exit status and the ten report files into one string. line.dat
    // produces no reports, so none of its files are read.
    auto runWith = [](const std::string& env) {
        WorkDir w;
        w.copyData("five.dat", "source/five.dat");
        w.copyData("1lcdA.hlx", "source/1lcdA.hlx");
        w.copyData("line.dat", "source/line.dat");
        w.write("Source.ini", "five.dat\n1lcdA.hlx\nline.dat\n");
        ProgramRun r = w.run("2\n2\n", env);
        std::string all = r.out + r.err + std::to_string(r.status);
        for (const char* f : {"whole/human/five.cir", "whole/human/five.sph", "whole/machine/five.cdt",
                              "whole/machine/five.sdt", "helix/human/1lcdA.cir", "helix/human/1lcdA.sph",
                              "helix/machine/1lcdA.cir", "helix/machine/1lcdA.sph", "helix/machine/1lcdA.cdt",
                              "helix/machine/1lcdA.sdt"})
            all += "\n== " + std::string(f) + "\n" + w.read(std::string("results/") + f);
        return all;
    };
    // The reference engine sets the expected bytes; the default engine must match them with 1, 2,
    // 3 and 8 threads.
    const std::string reference = runWith("VARNHOLT_ENGINE=reference");
    for (const char* threads : {"1", "2", "3", "8"})
        EXPECT_EQ(runWith(std::string("VARNHOLT_THREADS=") + threads), reference) << threads << " threads";
}
