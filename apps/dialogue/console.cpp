// The console's output, prompts and answers.
#include "dialogue/console.hpp"

#include <cstdio>
#include <iostream>

#include "varnholt/file_error.hpp"

namespace dialogue {

// Console failures are thrown as FileError, so they are handled where file failures are.
void consoleFailure(std::string_view what) { throw varnholt::FileError(std::string(what), 0, ""); }

Console& Console::get() {
    // A function-local static: one console for the whole program, built on first use.
    static Console console;
    return console;
}

void Console::put(std::string_view bytes) {
    // While captured, output goes only to the string and no write error can arise.
    if (captured_) {
        captured_->append(bytes);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) consoleFailure("write error");
}

void Console::line(std::string_view text) {
    put(text);
    put("\r\n");
}

void Console::freeText(std::string_view text) {
    put(" ");
    line(text);
}

void Console::prompt(std::string_view text) {
    put(text);
    flush();
}

void Console::flush() {
    // With captured output there is nothing buffered to flush.
    if (!captured_) std::fflush(stdout);
}

std::optional<std::string> Console::readLine() {
    // Flushing first makes a pending prompt visible before the read waits.
    flush();
    std::istream& in = input_ ? *input_ : std::cin;
    std::string s;
    if (!std::getline(in, s)) return std::nullopt;
    // A trailing CR is dropped so answers typed with CR LF line ends compare as plain text.
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

void Console::redirect(std::string* output, std::istream* input) {
    // Null pointers send output back to stdout and input back to std::cin.
    captured_ = output;
    input_ = input;
}

}  // namespace dialogue
