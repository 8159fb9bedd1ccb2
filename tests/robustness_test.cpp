// Nothing lost, nothing crashes: a report appears only when whole, a failed
// write leaves the earlier report as it was, a signal ends the run cleanly,
// and limits are said before they bite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <thread>

#include "program_run.hpp"

namespace fs = std::filesystem;

namespace {

// Every file below the folder, hidden ones too.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> names;
    // Lexically, and without throwing: a running program may rename a file
    // between the listing and a look at it.
    std::error_code gone;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file(gone)) names.push_back(e.path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool hasTemporaryFiles(const fs::path& root) {
    for (const std::string& name : filesBelow(root))
        if (name.find(".tmp-") != std::string::npos) return true;
    return false;
}

std::size_t linesOf(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The program started in the background, with stdin empty and output to files.
pid_t start(const WorkDir& w, std::vector<std::string> arguments, const char* engine = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(w.path().c_str()) != 0) _exit(127);
        std::freopen("/dev/null", "r", stdin);
        std::freopen(".stdout", "w", stdout);
        std::freopen(".stderr", "w", stderr);
        if (engine) setenv("VARNHOLT_ENGINE", engine, 1);
        std::vector<char*> argv{const_cast<char*>(VARNHOLT_BINARY)};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(VARNHOLT_BINARY, argv.data());
        _exit(127);
    }
    return child;
}

// Waits for the child; its exit status, or -1 when it did not end within `limit`.
int waitFor(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int raw = 0;
    while (waitpid(child, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Waits until the file holds `text`.
bool waitForText(const WorkDir& w, const std::string& file, const std::string& text) {
    for (int tries = 0; tries < 3000; ++tries) {
        if (w.read(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// 1lcdA's files as `run` (with these options) and the dialogue wrote them:
// the names below `folder` ("" for the whole work folder) and their contents.
struct EarlierFiles {
    std::vector<std::string> names, contents;
};

EarlierFiles earlierFilesOf1lcdA(WorkDir& w, const std::string& runOptions, const std::string& folder) {
    w.copyData("1lcdA.hlx", "source/1lcdA.hlx");
    w.write("Source.ini", "1lcdA.hlx\n");
    EXPECT_EQ(w.command("run --quiet " + runOptions + " source/1lcdA.hlx").status, 0);
    EXPECT_EQ(w.run("2\n2\n").status, 0);
    EarlierFiles earlier;
    earlier.names = filesBelow(w.path() / folder);
    for (const std::string& f : earlier.names) earlier.contents.push_back(w.read(folder.empty() ? f : folder + "/" + f));
    return earlier;
}

}  // namespace

TEST(Robustness, AFailedWriteLeavesTheEarlierReportAsItWas) {
    WorkDir w;
    const auto [files, before] = earlierFilesOf1lcdA(w, "--json --summary table.tsv", "");

    // Files may not grow past 4 KiB: the human reports (15 KiB) cannot be written.
    ProgramRun run = w.command("run --quiet --json --summary table.tsv source/1lcdA.hlx", "ulimit -f 4 &&");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("varnholt: source/1lcdA.hlx: write error (File too large) (results/helix/"), std::string::npos)
        << run.err;
    ProgramRun dialogue = w.run("2\n2\n", "ulimit -f 4 &&");
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(dialogue.err.rfind("varnholt: write error (File too large): channel ", 0), 0u) << dialogue.err;

    EXPECT_FALSE(hasTemporaryFiles(w.path()));
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (files[f][0] == '.') continue;  // the program's standard output and error
        if (files[f] == "table.tsv")  // the table of the last run, which wrote no report
            EXPECT_EQ(linesOf(w.read(files[f])), 1u);
        else
            EXPECT_EQ(w.read(files[f]), before[f]) << files[f];
    }
}

// The files of one analysis take their names together: when the new chain's
// reports cannot be written, its statistics file (small enough for the
// limit) must not take the place of the earlier one beside the earlier
// reports either.
TEST(Robustness, AFailedWriteLeavesTheEarlierSetOfFilesWhole) {
    WorkDir w;
    const auto [files, before] = earlierFilesOf1lcdA(w, "--json", "results");

    // A longer chain under the same name: its reports pass 8 KiB (sh's ulimit
    // counts 512-byte blocks), its statistics files (4.4 KiB) do not.
    w.write("source/1lcdA.hlx", walkChainFile(115));
    EXPECT_EQ(w.command("run --quiet --json source/1lcdA.hlx", "ulimit -f 16 &&").status, 1);
    EXPECT_EQ(w.run("2\n2\n", "ulimit -f 16 &&").status, 1);
    EXPECT_EQ(filesBelow(w.path() / "results"), files);  // and no temporary file
    for (std::size_t f = 0; f < files.size(); ++f) EXPECT_EQ(w.read("results/" + files[f]), before[f]) << files[f];
}

// Short chains, so that the run is mostly writing: a kill meets a report
// being written more often than not.
TEST(Robustness, AKilledRunLeavesOnlyWholeReports) {
    for (int delay : {60, 120, 180}) {
        WorkDir w;
        std::vector<std::string> arguments{"run", "--quiet", "--threads", "1"};
        for (int k = 0; k < 300; ++k) {
            const std::string name = std::to_string(k).insert(0, 1, 'c') + ".hlx";
            w.copyData("1lcdA.hlx", name);
            arguments.push_back(name);
        }
        const pid_t child = start(w, arguments);
        // From the first report on (a sanitized build starts slowly), then into the run.
        for (int tries = 0; tries < 2000 && filesBelow(w.path() / "results").empty(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        int whole = 0;
        for (const std::string& f : filesBelow(w.path() / "results")) {
            if (f.find(".tmp-") != std::string::npos) continue;  // a killed process cannot clean up
            const bool statistics = f.ends_with(".cdt") || f.ends_with(".sdt");
            const bool human = f.find("human") != std::string::npos;
            EXPECT_EQ(linesOf(w.read("results/" + f)), statistics ? 200u : human ? 62u : 59u) << f;
            ++whole;
        }
        EXPECT_GT(whole, 0) << delay;
    }
}

// A signal ends a run within a second; the sanitizers' own work at exit
// (the leak check) takes longer.
#ifdef VARNHOLT_SANITIZED
constexpr std::chrono::seconds INTERRUPTLATENCY{3};
#else
constexpr std::chrono::seconds INTERRUPTLATENCY{1};
#endif

// A structure file that takes seconds to parse: SIGINT meanwhile ends the
// run as promptly as during a sweep (the parser never looked at it).
TEST(Robustness, ASignalEndsTheRunWhileAStructureFileIsParsed) {
    WorkDir w;
    std::string cif = "data_BIG\nloop_\n";
    for (const char* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                            "label_asym_id", "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
                            "B_iso_or_equiv", "auth_seq_id", "auth_asym_id", "pdbx_PDB_model_num"})
        cif += std::string("_atom_site.") + tag + "\n";
    char line[160];
    for (int r = 1, k = 0; r <= 40000; ++r)  // 160,000 atoms: seconds of parsing
        for (const char* atom : {"N", "CA", "C", "O"}) {
            std::snprintf(line, sizeof line, "ATOM %d %c %s . GLY A %d %.3f %.3f %.3f 1 10 %d A 1\n", ++k, atom[0],
                          atom, r, std::fmod(r * 0.37, 900.0), std::fmod(r * 0.11, 700.0), std::fmod(r * 0.07, 500.0), r);
            cif += line;
        }
    w.write("big.cif", cif);
    w.write("table.tsv", "an earlier table\n");
    const pid_t child = start(w, {"run", "--summary", "table.tsv", "big.cif"});
    // The file is parsed on a thread of its own: once it exists the run has
    // its handlers and is reading (a fixed wait lost the race on a busy CI).
    const auto tasks = std::filesystem::path("/proc") / std::to_string(child) / "task";
    for (int tries = 0; tries < 3000; ++tries) {
        std::error_code gone;
        auto entries = std::filesystem::directory_iterator(tasks, gone);
        if (!gone && std::distance(begin(entries), end(entries)) > 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto signalled = std::chrono::steady_clock::now();
    kill(child, SIGINT);
    EXPECT_EQ(waitFor(child, std::chrono::milliseconds(10000)), 130);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, INTERRUPTLATENCY);
    EXPECT_EQ(w.read(".stderr"), "varnholt: interrupted (SIGINT) while reading big.cif\n");
    EXPECT_EQ(w.read("table.tsv"), "an earlier table\n");
    EXPECT_FALSE(hasTemporaryFiles(w.path()));
}

TEST(Robustness, SignalsEndTheRunCleanly) {
    struct Case {
        int signal, status;
        const char* engine;
        bool dialogue;
    } cases[] = {{SIGINT, 130, nullptr, false}, {SIGTERM, 143, "plain", false}, {SIGTERM, 143, nullptr, true}};
    for (const Case& c : cases) {
        WorkDir w;
        w.copyData("five.dat", "source/five.dat");
        w.write("source/long.dat", walkChainFile(700));
        w.write("table.tsv", "an earlier table\n");
        pid_t child;
        if (c.dialogue) {
            w.write("Source.ini", "five.dat\nlong.dat\n");
            w.write(".answers", "2\n2\n");
            child = fork();
            if (child == 0) {
                if (chdir(w.path().c_str()) != 0) _exit(127);
                std::freopen(".answers", "r", stdin);
                std::freopen(".stdout", "w", stdout);
                std::freopen(".stderr", "w", stderr);
                execl(VARNHOLT_BINARY, VARNHOLT_BINARY, nullptr);
                _exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // five.dat takes milliseconds
        } else {
            child = start(w, {"run", "--summary", "table.tsv", "source/five.dat", "source/long.dat"}, c.engine);
            ASSERT_TRUE(waitForText(w, ".stdout", "five.dat, spheres"));
            // Into long.dat's analysis (seconds long) even on a machine busy with other tests.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
        const auto signalled = std::chrono::steady_clock::now();
        kill(child, c.signal);
        EXPECT_EQ(waitFor(child, std::chrono::milliseconds(5000)), c.status) << c.signal;
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, INTERRUPTLATENCY) << c.signal;
        const std::string err = w.read(".stderr");
        std::string said = "varnholt: interrupted (";
        said += c.signal == SIGINT ? "SIGINT) " : "SIGTERM) ";
        EXPECT_NE(err.find(said + (c.dialogue ? "while processing long.dat" : "during the ")), std::string::npos) << err;
        EXPECT_EQ(err.find(said), err.rfind(said)) << err;  // one line, the last
        EXPECT_EQ(err.substr(err.rfind(said)).find('\n'), err.size() - err.rfind(said) - 1) << err;
        EXPECT_FALSE(hasTemporaryFiles(w.path())) << c.signal;
        EXPECT_TRUE(w.exists("results/whole/machine/five.sdt"));
        EXPECT_FALSE(w.exists("results/whole/machine/long.cdt") && w.exists("results/whole/machine/long.sdt"));
        EXPECT_EQ(w.read("table.tsv"), "an earlier table\n");
    }
}

// When the system starts fewer threads than asked for (a process limit),
// the analyses run on those it started, or on the calling thread alone,
// with the very same outputs (it ended in std::terminate).
TEST(Robustness, ThreadsTheSystemRefusesLeaveTheWorkToFewer) {
    WorkDir w;
    w.write("walk.dat", walkChainFile(70));
    ASSERT_EQ(w.command("run --quiet --json --threads 8 --out all walk.dat").status, 0);
    for (const char* started : {"0", "2"}) {
        const std::string out = std::string("limited") + started;
        const ProgramRun r = w.command("run --quiet --json --threads 8 --out " + out + " walk.dat",
                                       std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") +
                                           THREAD_LIMIT_SHIM + " VARNHOLT_TEST_THREADS=" + started);
        EXPECT_EQ(r.status, 0) << started << ": " << r.err;
        EXPECT_EQ(r.err, "") << started;
        EXPECT_EQ(fileTree(w.path() / out), fileTree(w.path() / "all")) << started;
    }
}

TEST(Robustness, CoordinatesTheAnalysisCannotUseAreRefusedWithTheirLine) {
    WorkDir w;
    std::string file = walkChainFile(10);
    const std::size_t line12 = [&] {
        std::size_t p = 0;
        for (int l = 1; l < 12; ++l) p = file.find('\n', p) + 1;
        return p;
    }();
    std::string huge = file, nan = file;
    huge.replace(line12 + 5, 10, "    1.0E07");
    nan.replace(line12 + 15, 10, "       NaN");
    w.write("huge.dat", huge);
    w.write("nan.dat", nan);
    w.copyData("far.dat", "far.dat");
    ProgramRun r = w.command("run --quiet huge.dat nan.dat far.dat");
    EXPECT_EQ(r.status, 1);
    // Spheres take less than circles: beyond 1e4 their determinants overflow.
    EXPECT_EQ(r.err,
              "varnholt: huge.dat: line 12: the x coordinate 1e+07 is too large (the analysis takes magnitudes below "
              "1e6 Angstrom)\nvarnholt: nan.dat: conversion failure in the y field of line 12\n"
              "varnholt: far.dat: no spheres report: line 9: the x coordinate -99000 is too large for spheres (they "
              "take magnitudes below 1e4 Angstrom: beyond, their determinants can overflow 32-bit floats)\n");
    EXPECT_TRUE(w.exists("results/whole/machine/far.cdt"));
    EXPECT_FALSE(w.exists("results/whole/machine/far.sdt"));
}

#ifndef VARNHOLT_SANITIZED  // the sanitizers reserve more address space than the limit below allows
TEST(Robustness, AChainTooLargeForMemoryIsRefused) {
    WorkDir w;
    w.write("million.dat", walkChainFile(1000000));
    ProgramRun r = w.command("run --fit circles --threads 2 million.dat", "ulimit -v 1500000 &&");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnholt: million.dat: the circle analysis of 1000000 atoms needs about "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" of memory; "), std::string::npos) << r.err;
}
#endif

TEST(Robustness, OutputPlacesThatCannotBeMadeAreSaidInOneLine) {
    WorkDir w;
    w.copyData("five.dat", "five.dat");
    w.write("a-file", "");
    // A summary table that cannot be written stops the run before any analysis.
    ProgramRun run = w.command("run --quiet --summary missing/table.tsv five.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "varnholt: missing/table.tsv: cannot write the summary table (No such file or directory)\n");
    EXPECT_FALSE(w.exists("results/whole/machine/five.sdt"));
    // A report folder that cannot be made: one line per analysis.
    run = w.command("run --quiet --out a-file five.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "varnholt: five.dat: no circles reports: cannot create the folder a-file/whole/human (Not a directory)\n"
              "varnholt: five.dat: no spheres reports: cannot create the folder a-file/whole/human (Not a directory)\n");
}
