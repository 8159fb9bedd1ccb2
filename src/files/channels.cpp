// Opening, reading, writing and closing the files of the channels.
#include "files/channels.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "varnholt/file_error.hpp"

namespace varnholt {

namespace {
// A channel below 0 is a file of no channel: only the file is named.
std::string messageOf(const std::string& reason, int channel, const std::string& file) {
    // A negative channel stands for a file of no channel, so only the file is named. Otherwise the
    // channel is named, with 0 as the console. For example, reason "read error" on channel 0 with
    // file "a.txt" gives "read error: console (file a.txt)", and channel 3 with an empty file
    // gives "read error: channel 3".
    if (channel < 0) return reason + " (file " + file + ")";
    std::string msg = reason + ": " + (channel == 0 ? std::string("console") : "channel " + std::to_string(channel));
    if (!file.empty()) msg += " (file " + file + ")";
    return msg;
}
}  // namespace

// The base class is built first, so messageOf still sees `reason` and `file` before they are moved
// into the members that keep them apart from the composed message.
FileError::FileError(std::string reason, int channel, std::string file)
    : std::runtime_error(messageOf(reason, channel, file)), reason_(std::move(reason)), channel_(channel),
      file_(std::move(file)) {}

}  // namespace varnholt

namespace varnholt::files {

void fail(std::string_view what, int channel, std::string_view file) {
    throw FileError(std::string(what), channel, std::string(file));
}

// Only trailing blanks go; leading ones stay. An all-blank or empty path yields an empty name,
// because npos selects a length of 0. For example, "data.crd   " becomes "data.crd".
std::string trimmedName(std::string_view path) {
    std::size_t end = path.find_last_not_of(' ');
    return std::string(path.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

InputFile::InputFile(int channel, std::string_view path) : channel_(channel), name_(trimmedName(path)) {
    struct stat st {};
    // Checking with stat before opening lets a missing file and a directory each get their own
    // message, apart from other open failures.
    if (::stat(name_.c_str(), &st) != 0) fail("file not found", channel_, name_);
    if (S_ISDIR(st.st_mode)) fail("cannot open file (it is a directory)", channel_, name_);
    std::ifstream in(name_, std::ios::binary);
    if (!in) fail(std::string("cannot open file (") + std::strerror(errno) + ")", channel_, name_);
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) fail("read error", channel_, name_);
    // The whole file is held in bytes_, and every entry of lines_ is a view into it.
    bytes_ = all.str();
    std::string_view rest(bytes_);
    // The text is split at LF, and a CR is dropped only when an LF follows it. A final LF adds no
    // empty last line, because nothing is left to split. For example, "a\r\nb\n" gives "a" and
    // "b", "a\nb" gives the same, and an empty file gives no lines.
    while (!rest.empty()) {
        std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.push_back(line);
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
}

// next_ counts the lines taken so far, so after a take lineNumber() is the 1-based number of that
// line.
std::optional<std::string_view> InputFile::tryReadLine() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
}

std::string_view InputFile::readLine() {
    std::optional<std::string_view> line = tryReadLine();
    if (!line) fail("end of file during read", channel_, name_);
    return *line;
}

OutputFile::OutputFile(int channel, std::string_view path, FileSet* set)
    : channel_(channel), name_(trimmedName(path)), temporary_(temporaryNameFor(name_)), set_(set) {
    // Everything is written under the temporary name; the real name is touched only in close().
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (!file_) fail(std::string("cannot open file for writing (") + std::strerror(errno) + ")", channel_, name_);
}

// A null file_ means close() already ran; otherwise the temporary is dropped and any file under
// the real name stays as it was.
OutputFile::~OutputFile() {
    if (!file_) return;
    std::fclose(file_);
    std::remove(temporary_.c_str());
}

// Every line gets CR LF. A short write of either the text or the line end counts as a failure.
void OutputFile::line(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fwrite("\r\n", 1, 2, file_) != 2)
        fail(std::string("write error (") + std::strerror(errno) + ")", channel_, name_);
}

// file_ is cleared before anything can throw, so the destructor never closes the stream a second
// time, even when close() fails.
void OutputFile::close() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        const int error = errno;
        std::remove(temporary_.c_str());
        fail(std::string("error closing file (") + std::strerror(error) + ")", channel_, name_);
    }
    // With a set, the rename is left to the set's commit, and the set owns the temporary from here
    // on.
    if (set_) return set_->adopt(temporary_, name_, channel_);
    // rename puts the new file over any existing file of that name. On failure the temporary is
    // removed, so the old file is left as it was.
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary_.c_str());
        fail(std::string("cannot put the file in place (") + std::strerror(error) + ")", channel_, name_);
    }
}

}  // namespace varnholt::files
