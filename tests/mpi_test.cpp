// `varnholt run` under mpirun: the same reports, lines and summary table as
// one process, for any number of processes, with chains dealt out (a chain
// too costly to deal out shared by all) or each chain's analysis shared
// (--split); a process that fails ends the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "program_run.hpp"

namespace fs = std::filesystem;

namespace {

// mpirun with the processes on this machine, as root where the tests run so.
std::string mpirun(int processes) {
    return std::string("mpirun --oversubscribe --mca btl_vader_single_copy_mechanism none ") +
           (geteuid() == 0 ? "--allow-run-as-root " : "") + "-np " +
           std::to_string(processes) + " '" + VARNHOLT_BINARY + "' ";
}

std::vector<std::string> linesOf(const std::string& text, const std::string& prefix = "") {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
}

// The summary table without its last column, the seconds each analysis took.
std::string withoutSeconds(const std::string& table) {
    std::string out;
    for (const std::string& l : linesOf(table)) out += l.substr(0, l.rfind('\t')) + "\n";
    return out;
}

struct Outputs {
    int status;
    std::string out, err, table;
    std::vector<std::pair<std::string, std::string>> files;
};

Outputs runIn(const WorkDir& w, const std::string& launcher, const std::string& arguments, const std::string& name) {
    const std::string cmd = "cd '" + w.path().string() + "' && " + launcher + "run --json --out " + name +
                            " --summary " + name + ".tsv " + arguments + " < /dev/null > " + name + ".out 2> " + name +
                            ".err";
    const int raw = std::system(cmd.c_str());
    Outputs o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = w.read(name + ".out");
    o.err = w.read(name + ".err");
    o.table = withoutSeconds(w.read(name + ".tsv"));
    o.files = fileTree(w.path() / name);
    return o;
}

void expectSameRun(const Outputs& one, const Outputs& job, const std::string& what) {
    EXPECT_EQ(one.status == 0, job.status == 0) << what;
    EXPECT_EQ(one.out, job.out) << what;
    // mpirun adds its own lines about a process that ended with a failure status.
    EXPECT_EQ(linesOf(one.err, "varnholt:"), linesOf(job.err, "varnholt:")) << what;
    EXPECT_EQ(one.table, job.table) << what;
    EXPECT_EQ(one.files, job.files) << what;
}

void fixtures(const WorkDir& w) {
    for (const char* f : {"five.dat", "four.dat", "1l2yA.dat", "1lcdA.hlx"}) w.copyData(f, f);
    for (const char* f : {"1k6p.cif.gz", "4p5j.cif.gz", "1ncb.cif.gz"}) w.copyData(std::string("structures/") + f, f);
}

}  // namespace

TEST(Mpi, ChainsDealtOutGiveTheRunOfOneProcess) {
    WorkDir w;
    fixtures(w);
    // walk.dat costs more than half of all: with 2 and 4 processes, all of them share its analysis.
    w.write("walk.dat", walkChainFile(150));
    // Under other/, inputs whose reports would replace those of five.dat and 1k6p.cif.gz, wherever they are dealt.
    std::filesystem::create_directories(w.path() / "other");
    w.copyData("1l2yA.dat", "other/five.dat");
    w.copyData("structures/1k6p.cif.gz", "other/1k6p.cif.gz");
    w.write("list.txt", "five.dat\n1k6p.cif.gz\nfour.dat\nwalk.dat\ngone.cif\nother/1k6p.cif.gz\n4p5j.cif.gz\n"
                        "1l2yA.dat\nother/five.dat\n1lcdA.hlx\n");
    const Outputs one = runIn(w, std::string("'") + VARNHOLT_BINARY + "' ", "--threads 2 --list list.txt", "one");
    ASSERT_EQ(one.status, 1);  // gone.cif, 4p5j, four.dat and the three chains under other/ fail
    EXPECT_EQ(linesOf(one.err).size(), 6u) << one.err;
    for (int processes : {1, 2, 4})
        expectSameRun(one, runIn(w, mpirun(processes), "--threads 1 --list list.txt", "np" + std::to_string(processes)),
                      std::to_string(processes) + " processes");
}

TEST(Mpi, AChainSharedAmongProcessesGivesTheRunOfOneProcess) {
    WorkDir w;
    fixtures(w);
    const std::string inputs = "1lcdA.hlx 1ncb.cif.gz --chain L";
    const Outputs one = runIn(w, std::string("'") + VARNHOLT_BINARY + "' ", "--threads 2 " + inputs, "one");
    ASSERT_EQ(one.status, 0) << one.err;
    for (int processes : {2, 4})
        expectSameRun(one, runIn(w, mpirun(processes), "--split --threads 1 " + inputs, "np" + std::to_string(processes)),
                      std::to_string(processes) + " processes, split");
}

TEST(Mpi, AProcessThatFailsEndsTheRun) {
    WorkDir w;
    fixtures(w);
    // A chain whose spheres take minutes, after chains that take milliseconds.
    w.write("long.dat", walkChainFile(900));
    for (int signal : {SIGKILL, SIGTERM}) {
        const pid_t launcher = fork();
        if (launcher == 0) {
            if (chdir(w.path().c_str()) != 0) _exit(127);
            const std::string cmd = "exec " + mpirun(2) + "run --threads 1 --out out long.dat five.dat 1lcdA.hlx "
                                                          "< /dev/null > job.out 2> job.err";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
            _exit(127);
        }
        // The short chains are dealt out and written first; then both processes share the long one.
        for (int tries = 0; tries < 600 &&
                            !(w.exists("out/helix/machine/1lcdA.sdt") && w.exists("out/whole/machine/five.sdt"));
             ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(w.exists("out/helix/machine/1lcdA.sdt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string find = "pgrep -P " + std::to_string(launcher) + " -f 'varnholt run' > " +
                                 (w.path() / "ranks").string();
        ASSERT_EQ(std::system(find.c_str()), 0);
        std::vector<std::string> ranks = linesOf(w.read("ranks"));
        ASSERT_EQ(ranks.size(), 2u);
        // One process killed, or stopped, in the middle of the shared analysis.
        kill(std::stoi(ranks[signal == SIGKILL ? 0 : 1]), signal);
        int raw = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(launcher, &raw, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(launcher, SIGKILL);
            waitpid(launcher, &raw, 0);
            FAIL() << "the job did not end";
        }
        EXPECT_NE(WEXITSTATUS(raw), 0) << signal;
        const std::string err = w.read("job.err");
        EXPECT_NE(err.find(signal == SIGKILL ? "mpirun noticed that process rank" : "varnholt: interrupted (SIGTERM)"),
                  std::string::npos)
            << err;
        for (const auto& [name, text] : fileTree(w.path() / "out")) {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;  // a process's own files are gone with it or whole
            if (name.find("long") != std::string::npos) ADD_FAILURE() << "a report of the chain not finished: " << name;
        }
        EXPECT_TRUE(w.exists("out/whole/machine/five.sdt"));
        EXPECT_TRUE(w.exists("out/helix/machine/1lcdA.sdt"));
        fs::remove_all(w.path() / "out");
    }
}

TEST(Mpi, ASummaryTableThatCannotBeWrittenStopsEveryProcessFirst) {
    WorkDir w;
    fixtures(w);
    const std::string cmd = "cd '" + w.path().string() + "' && " + mpirun(2) +
                            "run --quiet --summary missing/table.tsv five.dat 1lcdA.hlx < /dev/null > job.out 2> job.err";
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(linesOf(w.read("job.err"), "varnholt:"),
              std::vector<std::string>{"varnholt: missing/table.tsv: cannot write the summary table (No such file or directory)"});
    EXPECT_FALSE(w.exists("results/whole/machine/five.sdt"));
}
