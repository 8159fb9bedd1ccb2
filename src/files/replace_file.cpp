// Files that take their name only when complete: the temporary name and the whole-file write.
#include "varnholt/replace_file.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "varnholt/file_error.hpp"

namespace varnholt {

std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

void replaceFile(const std::string& path, std::string_view contents) {
    const std::string temporary = temporaryNameFor(path);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) throw FileError(std::string("cannot open file for writing (") + std::strerror(errno) + ")", -1, path);
    const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    const int writeError = errno;
    if (std::fclose(f) != 0 || !written) {
        const int error = written ? errno : writeError;
        std::remove(temporary.c_str());
        throw FileError(std::string("write error (") + std::strerror(error) + ")", -1, path);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw FileError(std::string("cannot put the file in place (") + std::strerror(error) + ")", -1, path);
    }
}

}  // namespace varnholt
