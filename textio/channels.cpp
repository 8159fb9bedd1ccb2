/*
 * Implements the console and file channels, which end lines with CR LF and throw IoFailure naming
 * the channel and file on failure. The console is one static instance, writing to stdout or to a
 * redirected string. An input file is read whole at construction and split into line views that
 * are handed out in order.
 */
#include "textio/channels.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace textio {

namespace {
// Channel 0 is named as the console in messages.
std::string channelName(int channel) {
    return channel == 0 ? std::string("console") : "channel " + std::to_string(channel);
}
}  // namespace

void fail(std::string_view what, int channel, std::string_view file) {
    std::string msg = std::string(what) + ": " + channelName(channel);
    if (!file.empty()) msg += " (file " + std::string(file) + ")";
    throw IoFailure(msg);
}

// An empty or all-blank path gives an empty name, since find_last_not_of returns npos.
std::string trimmedName(std::string_view path) {
    std::size_t end = path.find_last_not_of(' ');
    return std::string(path.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

Console& Console::get() {
    static Console console;
    return console;
}

// While captured, output only goes to the string and cannot fail.
void Console::put(std::string_view bytes) {
    if (captured_) {
        captured_->append(bytes);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        fail("write error", 0);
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
    if (!captured_) std::fflush(stdout);
}

// Flushing first shows a pending prompt before the read blocks; one trailing CR is removed.
std::optional<std::string> Console::readLine() {
    flush();
    std::istream& in = input_ ? *input_ : std::cin;
    std::string s;
    if (!std::getline(in, s)) return std::nullopt;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

void Console::redirect(std::string* output, std::istream* input) {
    captured_ = output;
    input_ = input;
}

// stat runs first so a missing file and a directory each get their own message.
InputFile::InputFile(int channel, std::string_view path) : channel_(channel), name_(trimmedName(path)) {
    struct stat st {};
    if (::stat(name_.c_str(), &st) != 0) fail("file not found", channel_, name_);
    if (S_ISDIR(st.st_mode)) fail("cannot open file (it is a directory)", channel_, name_);
    std::ifstream in(name_, std::ios::binary);
    if (!in) fail(std::string("cannot open file (") + std::strerror(errno) + ")", channel_, name_);
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) fail("read error", channel_, name_);
    bytes_ = all.str();
    // The views point into bytes_, which must stay unchanged. A trailing LF adds no empty line,
    // and a CR is dropped only before an LF: "a\r\nb\r" gives "a" and "b\r".
    std::string_view rest(bytes_);
    while (!rest.empty()) {
        std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(line);
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
}

// next_ counts the lines taken, so after the first read lineNumber is 1.
std::optional<std::string_view> InputFile::tryReadLine() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

std::string_view InputFile::readLine() {
    std::optional<std::string_view> line = tryReadLine();
    if (!line) fail("end of file during read", channel_, name_);
    return *line;
}

OutputFile::OutputFile(int channel, std::string_view path) : channel_(channel), name_(trimmedName(path)) {
    file_ = std::fopen(name_.c_str(), "wb");
    if (!file_) fail(std::string("cannot open file for writing (") + std::strerror(errno) + ")", channel_, name_);
}

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

void OutputFile::line(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        fail("write error", channel_, name_);
}

// file_ is cleared before fclose so the destructor cannot close the handle again, even when fail
// throws.
void OutputFile::close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) fail("error closing file", channel_, name_);
}

}  // namespace textio
