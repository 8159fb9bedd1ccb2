// One analysis of one chain as a JSON file: per-residue arrays, thickness,
// histogram and counts. Every number is the exact value of the stored
// float; radii that are not numbers (no radius) are null.
#pragma once
#include <string>

#include "cli/summary_table.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"

namespace cli {

// Throws FileError when the file cannot be written (a file of the name stays as it was).
void writeResultJson(const std::string& path, const ChainOrigin& origin, const varnholt::Chain& chain,
                     const varnholt::Result& result);

}  // namespace cli
