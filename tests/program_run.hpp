// Runs the built program in a fresh working directory (source/, the results
// tree, Source.ini) with answers on standard input. VARNHOLT_TEST_PROGRAM
// replaces the program with another command (the program of another
// processor under its emulator) in the suites that start it by run() and
// command().
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    std::string out, err;
    int status = -1;
};

class WorkDir {
public:
    WorkDir();  // with source/ and results/{helix,whole}/{human,machine}
    ~WorkDir();
    const std::filesystem::path& path() const { return root_; }
    void write(const std::string& relative, const std::string& bytes) const;
    void copyData(const std::string& dataFile, const std::string& relative) const;  // from tests/data
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    ProgramRun run(const std::string& answers, const std::string& env = "") const;
    // The program with command-line arguments (shell words), standard input empty.
    ProgramRun command(const std::string& arguments, const std::string& env = "") const;

private:
    std::filesystem::path root_;
};

std::string readFile(const std::filesystem::path& p);
std::string dataFile(const std::string& name);  // contents of tests/data/NAME
std::string dataPath(const std::string& name);  // tests/data/NAME
// Every file below a folder, by relative path, with its bytes, in path order.
std::vector<std::pair<std::string, std::string>> fileTree(const std::filesystem::path& root);

// A coordinates file of a walk of `n` atoms whose quadruples are all unlike.
std::string walkChainFile(int n);
