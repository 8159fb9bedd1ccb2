// The files the library reads and writes, each on a numbered channel: a file
// read whole and taken line by line, and a file written line by line. Every
// output line ends with CR LF; input lines end at LF with an optional CR
// before it. A failed operation throws FileError naming the channel and file.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varnholt/replace_file.hpp"
#include "varnholt/text_fields.hpp"

namespace varnholt::files {

// Throws FileError(what, channel, file).
[[noreturn]] void fail(std::string_view what, int channel, std::string_view file);

// A file read whole at opening, then taken line by line.
class InputFile {
public:
    // Opens an existing file; the name loses its trailing blanks.
    InputFile(int channel, std::string_view path);
    std::optional<std::string_view> tryReadLine();  // nothing at the end of the file
    std::string_view readLine();                    // the end of the file is a failure
    void rewind() { next_ = 0; }
    std::size_t lineNumber() const { return next_; }  // of the last line taken
    const std::string& name() const { return name_; }
    int channel() const { return channel_; }

private:
    int channel_;
    std::string name_;
    std::string bytes_;
    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
};

// A file opened with replace status: written to a temporary file beside it,
// which takes the name on close(), so that nobody ever sees a half-written
// file under the name, and a file of that name stays as it was when the
// writing fails. A file not closed is removed with its temporary name.
class OutputFile {
public:
    // With `set`, close() hands the whole temporary file to the set, which
    // gives it its name with the set's other files.
    OutputFile(int channel, std::string_view path, FileSet* set = nullptr);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void line(std::string_view text);
    void line(const Record& r) { line(r.str()); }
    void emptyLine() { line(" "); }
    void close();  // keep status

private:
    int channel_;
    std::string name_, temporary_;
    std::FILE* file_ = nullptr;
    FileSet* set_;
};


// The path text with its trailing blanks removed.
std::string trimmedName(std::string_view path);

}  // namespace varnholt::files
