// The dialogue program's console: lines and prompts on standard output, answers
// from standard input. Every line ends with CR LF; a failed write throws
// FileError naming the console.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "varnholt/text_fields.hpp"

namespace dialogue {

class Console {
public:
    static Console& get();

    void line(std::string_view text);  // write line
    void line(const varnholt::Record& r) { line(r.str()); }
    void emptyLine() { line(" "); }
    void prompt(std::string_view text);      // no line end; shown before reading
    void freeText(std::string_view text);    // a blank, then the text
    std::optional<std::string> readLine();   // nothing at the end of input
    void flush();

    // Tests send output to a string and take input from a stream.
    void redirect(std::string* output, std::istream* input);

private:
    Console() = default;
    void put(std::string_view bytes);
    std::string* captured_ = nullptr;
    std::istream* input_ = nullptr;
};

// Throws FileError(what) for the console.
[[noreturn]] void consoleFailure(std::string_view what);

}  // namespace dialogue
