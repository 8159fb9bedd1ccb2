// The console and the numbered file channels. Every output line ends with
// CR LF; input lines end at LF with an optional CR before it. A failed
// operation throws IoFailure; the program's entry point turns it into one
// line on stderr and a non-zero exit.
#pragma once
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "textio/edit_output.hpp"

namespace textio {

class IoFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the message "<what>: <channel> (file <name>)" and throws it.
[[noreturn]] void fail(std::string_view what, int channel, std::string_view file = {});

class Console {
public:
    static Console& get();

    void line(std::string_view text);                      // write line
    void line(const Record& r) { line(r.str()); }
    void emptyLine() { line(" "); }
    void prompt(std::string_view text);                    // no line end; shown before reading
    void freeText(std::string_view text);                  // a blank, then the text
    std::optional<std::string> readLine();                 // nothing at the end of input
    void flush();

    // Tests send output to a string and take input from a stream.
    void redirect(std::string* output, std::istream* input);

private:
    Console() = default;
    void put(std::string_view bytes);
    std::string* captured_ = nullptr;
    std::istream* input_ = nullptr;
};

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

// A file opened with replace status: an existing one is discarded.
class OutputFile {
public:
    OutputFile(int channel, std::string_view path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void line(std::string_view text);
    void line(const Record& r) { line(r.str()); }
    void emptyLine() { line(" "); }
    void close();  // keep status

private:
    int channel_;
    std::string name_;
    std::FILE* file_ = nullptr;
};

// The path text with its trailing blanks removed.
std::string trimmedName(std::string_view path);

}  // namespace textio
