// Writing a file so that it appears under its name only when it is complete.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

// Writes `contents` to a temporary file beside `path`, then gives it the
// name; a file of that name stays as it was when the writing fails. Throws
// FileError naming `path`.
void replaceFile(const std::string& path, std::string_view contents);

// The temporary name a file is written under before it takes its own: a
// hidden file in the same folder, unique to the process and the moment.
std::string temporaryNameFor(const std::string& path);

// Files that take their names together, as one set (the reports, statistics,
// JSON and annotated files of one analysis): each is written whole under a
// temporary name first, and commit() gives them their names only when every
// one was written. A set not committed removes its temporary files, and the
// files of those names stay as they were.
class FileSet {
public:
    FileSet() = default;
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    // Writes `contents` under a temporary name beside `path`. Throws
    // FileError naming `path`.
    void write(const std::string& path, std::string_view contents);
    // A temporary file written whole elsewhere, to take the name `path`
    // (`channel`: the channel a failure names, -1 for none).
    void adopt(const std::string& temporary, const std::string& path, int channel = -1);
    // Gives every file its name, in the order added. Throws FileError when
    // one cannot take it (those renamed before keep theirs).
    void commit();

private:
    struct Pending {
        std::string temporary, path;
        int channel;
    };
    std::vector<Pending> pending_;
};

}  // namespace varnholt
