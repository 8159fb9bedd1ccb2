// Fuzzes the command-line parser: the input is the arguments, separated by NUL bytes; nothing is run.
#include <string>
#include <vector>

#include "cli/command_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"varnholt"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    const cli::ParsedCommandLine parsed = cli::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!parsed.run && parsed.status != 0 && parsed.status != 2) __builtin_trap();
    return 0;
}
