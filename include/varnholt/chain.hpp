// The chain an analysis takes: its C-alpha atoms in sequence order, with the header values of its file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnholt {

struct Atom {
    std::int32_t residue = 0;        // residue number, as the reports print it
    std::array<float, 3> coords{};   // x, y, z in Angstrom
    char code = ' ';                 // one-letter code of the residue
};

// A stretch of residues a structure file declares (a helix, a strand).
struct ResidueRange {
    std::int32_t first, last;  // author residue numbers, inclusive
};

struct Chain {
    // Position p (1-based, as everywhere in results and reports) is atoms[p - 1].
    std::vector<Atom> atoms;
    std::string atomType = "CA  ";   // 4 characters, blank-filled
    float resolution = 0.0f;         // in Angstrom; 0.0 when the structure has none
};

}  // namespace varnholt
