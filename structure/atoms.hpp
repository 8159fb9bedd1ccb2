// The atom table: the C-alpha atoms of one chain in file order.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace structure {

struct Atom {
    std::int32_t RESIDUE = 0;             // residue number, printed by the reports
    std::array<float, 3> COORDS{};        // x, y, z in Angstrom
    char CODE = ' ';                      // one-letter code, stored only
};

// Position p (1-based, as in the reports) is element p - 1.
using AtomTable = std::vector<Atom>;

}  // namespace structure
