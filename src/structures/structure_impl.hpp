// What the structure reader and the annotated writer share: the structure
// gemmi read, and the residues an analysis takes from one of its chains.
#pragma once
#include <gemmi/model.hpp>

#include <string>
#include <vector>

#include "varnholt/structure_file.hpp"

namespace varnholt {

struct StructureFile::Impl {
    std::string path;
    gemmi::Structure st;
};

namespace structures {

struct AnalysedResidue {
    const gemmi::Residue* residue;
    const gemmi::Atom* ca;  // the first C-alpha atom met
};

// The model with this number; throws StructureError naming those that exist.
const gemmi::Model& modelOf(const gemmi::Structure& st, int number);
// The residues of the author chain that an analysis takes, in file order.
std::vector<AnalysedResidue> analysedResidues(const gemmi::Model& model, const std::string& id);

}  // namespace structures
}  // namespace varnholt
