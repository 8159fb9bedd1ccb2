// The bytes of a structure file as its parser reads them: inflated whole when
// the file is gzipped, with any fault of the compressed data an error.
#pragma once
#include <string>

namespace varnholt::structures {

// The file's bytes; when they begin as gzip data, their inflated contents:
// every member in turn (bgzip files are many members), failing with
// StructureError on data that ends early (a truncated file), a corrupt
// member or a wrong checksum, and bytes after the last member that are not
// another one. Recognised by content, whatever the name says.
std::string fileBytes(const std::string& path);

// The same for bytes already in memory (`what` names them in messages).
std::string inflatedWhole(const std::string& compressed);

}  // namespace varnholt::structures
