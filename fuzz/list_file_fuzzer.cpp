// Fuzzes the list file: the lines the dialogue and the command line take as inputs.
#include "scratch_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/list_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        std::size_t total = 0;
        for (const std::string& line : varnholt::readListFile(scratchFile(data, size))) total += line.size();
        if (total > size) __builtin_trap();  // lines are parts of the file
    } catch (const varnholt::FileError&) {
    }
    return 0;
}
