// LOADING: reads one coordinates file into the atom table.
#pragma once
#include <string>
#include <string_view>

#include "structure/atoms.hpp"

namespace structure {

// The first 35 characters every coordinates file begins with.
inline constexpr std::string_view COORDINATESHEADER = "Atom cartesian coordinates from PDB";

// Reads `path` in two passes (count, then read). Returns false, after the
// console line "This is not an atom coordinates file", when the header does
// not match; ATOMS then stays empty and ATOMTYPE/RESOLUTION are untouched.
// Every other fault throws textio::IoFailure naming the file and line.
bool IMPORT(std::string_view path, AtomTable& ATOMS, std::string& ATOMTYPE, float& RESOLUTION);

}  // namespace structure
