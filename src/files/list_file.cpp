// The list file, read line by line on channel 1.
#include "files/channels.hpp"
#include "varnholt/list_file.hpp"

namespace varnholt {

std::vector<std::string> readListFile(std::string_view path) {
    files::InputFile list(1, path);
    std::vector<std::string> lines;
    while (std::optional<std::string_view> line = list.tryReadLine()) lines.emplace_back(*line);
    return lines;
}

}  // namespace varnholt
