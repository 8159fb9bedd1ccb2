// Reading a list file: the names of the input files, one per line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace varnholt {

// Every line of the file, an empty one too, without its line end (LF, or
// CR LF); a last line without a line end counts. Throws FileError (channel
// 1) when the file cannot be read.
std::vector<std::string> readListFile(std::string_view path);

}  // namespace varnholt
