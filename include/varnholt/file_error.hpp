// The failure of a file operation of the library's readers and writers.
#pragma once
#include <stdexcept>
#include <string>

namespace varnholt {

// what() reads "<reason>: channel <n> (file <name>)", the program's own message
// layout; the parts are there for front ends that word their messages otherwise.
class FileError : public std::runtime_error {
public:
    FileError(std::string reason, int channel, std::string file);
    const std::string& reason() const { return reason_; }
    int channel() const { return channel_; }  // the file's role: 1 list, 2 coordinates, 3-5 reports
    const std::string& file() const { return file_; }

private:
    std::string reason_;
    int channel_;
    std::string file_;
};

}  // namespace varnholt
