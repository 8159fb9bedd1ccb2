// Reading a chain from a coordinates file in the program's own fixed-column layout.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Whether the file begins with the header line (a file that cannot be read does not).
bool isCoordinatesFile(const std::string& path);

// The value a coordinate takes in a coordinates file: written in its
// 10-column field with 3 decimals and read back. Nothing when it does not
// fit the field (or is not a finite number).
std::optional<float> throughCoordinateField(double value);
// The 4-column resolution field: 2 decimals where they fit, fewer for
// larger values; and the value read back from it.
std::string resolutionField(double value);
float throughResolutionField(double value);

// What a written coordinates file says besides the atoms.
struct CoordinatesFileHeader {
    std::string entry, chainId;  // line 1: "Atom cartesian coordinates from PDB ENTRY chain ID"
    std::string title;           // line 2
    std::string source;          // line 3
    std::vector<std::int32_t> serials;  // the atom serial numbers, one per atom; blank where absent or too wide
};

// Writes the chain as a coordinates file that readCoordinatesFile reads back
// to the same chain. Throws FileError (channel 2); std::invalid_argument
// when a value does not fit its fixed columns.
void writeCoordinatesFile(const std::string& path, const Chain& chain, const CoordinatesFileHeader& header);
// The same file's bytes (lines end with CR LF), for standard output.
std::string coordinatesFileText(const Chain& chain, const CoordinatesFileHeader& header);

}  // namespace varnholt
