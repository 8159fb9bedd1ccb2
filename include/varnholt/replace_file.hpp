// Writing a file so that it appears under its name only when it is complete.
#pragma once
#include <string>
#include <string_view>

namespace varnholt {

// Writes `contents` to a temporary file beside `path`, then gives it the
// name; a file of that name stays as it was when the writing fails. Throws
// FileError naming `path`.
void replaceFile(const std::string& path, std::string_view contents);

// The temporary name a file is written under before it takes its own: a
// hidden file in the same folder, unique to the process and the moment.
std::string temporaryNameFor(const std::string& path);

}  // namespace varnholt
