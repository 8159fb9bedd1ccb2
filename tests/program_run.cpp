// Starting the built program in a scratch folder and reading what it left.
#include "program_run.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// Reads the whole file as raw bytes through its stream buffer; a file that cannot be opened gives
// an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string dataFile(const std::string& name) { return readFile(fs::path(TEST_DATA_DIR) / name); }

std::string dataPath(const std::string& name) { return (fs::path(TEST_DATA_DIR) / name).string(); }

WorkDir::WorkDir() {
    std::random_device rd;
    // The folder name takes a number from std::random_device, so WorkDirs made side by side get
    // different roots whenever the numbers differ.
    root_ = fs::temp_directory_path() / ("varnholt_e2e_" + std::to_string(rd()));
    for (const char* cls : {"helix", "whole"})
        for (const char* kind : {"human", "machine"}) fs::create_directories(root_ / "results" / cls / kind);
    fs::create_directories(root_ / "source");
}

WorkDir::~WorkDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
}

void WorkDir::write(const std::string& relative, const std::string& bytes) const {
    // An existing file is replaced, not appended to; missing parent folders are not created here.
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
}

void WorkDir::copyData(const std::string& name, const std::string& relative) const {
    write(relative, dataFile(name));
}

std::string WorkDir::read(const std::string& relative) const { return readFile(root_ / relative); }

bool WorkDir::exists(const std::string& relative) const { return fs::exists(root_ / relative); }

namespace {
// The built program, or the command in VARNHOLT_TEST_PROGRAM (shell words):
// the same program built for another processor, under its emulator.
std::string programCommand() {
    // A set, non-empty variable wins and is passed unquoted, so it can hold several shell words;
    // the built binary is single-quoted so that spaces in its path survive.
    if (const char* other = std::getenv("VARNHOLT_TEST_PROGRAM"); other != nullptr && *other != '\0') return other;
    return std::string("'") + VARNHOLT_BINARY + "'";
}

ProgramRun runIn(const fs::path& root, const std::string& tail, const std::string& env) {
    // env goes in front of the program as shell assignments, such as "VARNHOLT_ENGINE=plain"; an
    // empty env leaves only spaces.
    std::string cmd = "cd '" + root.string() + "' && " + env + " " + programCommand() + " " + tail;
    int raw = std::system(cmd.c_str());
    ProgramRun r;
    // A run ended by a signal has no exit status and gets -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(root / ".stdout");
    r.err = readFile(root / ".stderr");
    return r;
}
}  // namespace

ProgramRun WorkDir::command(const std::string& arguments, const std::string& env) const {
    // Standard input comes from /dev/null, so a program that asks for answers reads end of file
    // instead of waiting.
    return runIn(root_, arguments + " < /dev/null > .stdout 2> .stderr", env);
}

ProgramRun WorkDir::run(const std::string& answers, const std::string& env) const {
    write(".answers", answers);
    // The answers are written to .answers first and fed as standard input; no arguments are
    // passed.
    return runIn(root_, "< .answers > .stdout 2> .stderr", env);
}

std::vector<std::pair<std::string, std::string>> fileTree(const std::filesystem::path& root) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.emplace_back(std::filesystem::relative(e.path(), root).string(), readFile(e.path()));
    // Sorting by relative path makes the result independent of the iterator's order, so two trees
    // compare equal exactly when their files and bytes do.
    std::sort(files.begin(), files.end());
    return files;
}

std::string walkChainFile(int n) {
    std::string file = "Atom cartesian coordinates from PDB\n\n\nAtom type  : CA \nResolution [A] : 0.00\n\n\n\n";
    double x = 0, y = 0, z = 0;
    char line[80];
    for (int k = 1; k <= n; ++k) {
        x += 3.8 * std::cos(0.9 * k), y += 3.8 * std::sin(0.9 * k) * std::cos(0.3 * k), z += 1.5 * std::sin(0.17 * k);
        // The fields are fixed width, and k % 100000 keeps the serial within five columns; for k =
        // 1 the line starts "    1", followed by three %10.3f coordinates.
        std::snprintf(line, sizeof line, "%5d%10.3f%10.3f%10.3f%9d%6d%c\n", k % 100000, x, y, z, k, k % 100000, 'G');
        file += line;
    }
    return file;
}
