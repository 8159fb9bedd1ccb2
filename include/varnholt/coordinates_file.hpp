// Reading a chain from a coordinates file in the program's own fixed-column layout.
#pragma once
#include <optional>
#include <string_view>

#include "varnholt/chain.hpp"

namespace varnholt {

// The first 35 characters every coordinates file begins with.
inline constexpr std::string_view COORDINATESHEADER = "Atom cartesian coordinates from PDB";

// Reads `path` (trailing blanks are not part of the name) in two passes:
// count the atom lines, then read them. Nothing when the first line is not
// the header. Every other fault (a missing file, a short file, a field that
// does not convert) throws FileError naming the file and, for a field, the
// line. The atom type is columns 14-16 of line 4 and a blank; the
// resolution columns 18-21 of line 5; atoms from line 9.
std::optional<Chain> readCoordinatesFile(std::string_view path);

}  // namespace varnholt
