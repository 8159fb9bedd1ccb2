// One analysis of one chain as a JSON file: per-residue arrays, thickness,
// histogram and counts. Every number is the exact value of the stored
// float; radii that are not numbers (no radius) are null. A structure
// chain's file also gives its helices and strands.
#pragma once
#include <string>

#include "cli/summary_table.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"
#include "varnholt/replace_file.hpp"
#include "varnholt/structure_file.hpp"

namespace cli {

// Written into `set`, whose commit() gives it its name with the analysis's
// other files. Throws FileError when the file cannot be written.
// `declared`: the structure chain with the secondary structure its file
// declares (nullptr for a coordinates file, which declares none).
void writeResultJson(const std::string& path, const ChainOrigin& origin, const varnholt::Chain& chain,
                     const varnholt::Result& result, const varnholt::StructureChain* declared,
                     varnholt::FileSet& set);

}  // namespace cli
