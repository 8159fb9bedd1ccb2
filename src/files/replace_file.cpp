// Files that take their name only when complete: the temporary name and the whole-file write.
#include "varnholt/replace_file.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "varnholt/file_error.hpp"

namespace varnholt {

// The temporary sits in the same folder as the target, so the later rename stays within one file
// system, and a leading dot hides it. The process id and a process-wide counter keep names apart
// across processes and threads. For example, "out/a.crd" in process 42 with counter 0 gives
// "out/.a.crd.tmp-42-0".
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

namespace {

// Writes `contents` whole under the temporary name; removes it and throws
// FileError naming `path` when that fails.
void writeWhole(const std::string& temporary, const std::string& path, std::string_view contents) {
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) throw FileError(std::string("cannot open file for writing (") + std::strerror(errno) + ")", -1, path);
    const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    // errno is saved right after fwrite, before fclose can change it. The message reports the
    // write's error when the write failed, and the close's error otherwise.
    const int writeError = errno;
    if (std::fclose(f) != 0 || !written) {
        const int error = written ? errno : writeError;
        std::remove(temporary.c_str());
        throw FileError(std::string("write error (") + std::strerror(error) + ")", -1, path);
    }
}

// A channel of -1 makes the message name only the file. The temporary is removed when the rename
// fails.
void putInPlace(const std::string& temporary, const std::string& path, int channel = -1) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw FileError(std::string("cannot put the file in place (") + std::strerror(error) + ")", channel, path);
    }
}

}  // namespace

void replaceFile(const std::string& path, std::string_view contents) {
    const std::string temporary = temporaryNameFor(path);
    writeWhole(temporary, path, contents);
    putInPlace(temporary, path);
}

// Temporaries still pending at destruction are removed, so a set that is never committed leaves
// every target unchanged.
FileSet::~FileSet() {
    for (const Pending& p : pending_) std::remove(p.temporary.c_str());
}

void FileSet::write(const std::string& path, std::string_view contents) {
    const std::string temporary = temporaryNameFor(path);
    writeWhole(temporary, path, contents);
    adopt(temporary, path);
}

// If the list cannot grow, the temporary is removed before rethrowing, so no file is left behind
// under a temporary name.
void FileSet::adopt(const std::string& temporary, const std::string& path, int channel) {
    try {
        pending_.push_back({temporary, path, channel});
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
}

// Files take their names in the order they were adopted. Each entry is copied and removed from the
// list before its rename, so a failed rename throws with only the later files still pending. The
// destructor then removes those, while files already renamed stay.
void FileSet::commit() {
    while (!pending_.empty()) {
        const Pending p = pending_.front();
        pending_.erase(pending_.begin());
        putInPlace(p.temporary, p.path, p.channel);
    }
}

}  // namespace varnholt
