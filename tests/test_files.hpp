// Files the unit tests write: in one directory per test process, removed
// when the process ends (tests run as parallel processes).
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testfiles {

inline std::filesystem::path directory() {
    struct Directory {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("varnholt_test_" + std::to_string(::getpid()));
        Directory() { std::filesystem::create_directories(path); }
        ~Directory() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Directory made;
    return made.path;
}

// Writes `bytes` to the file `name` of the directory; its path.
inline std::string write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = directory() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

}  // namespace testfiles
