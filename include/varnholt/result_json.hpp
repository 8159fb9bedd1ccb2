// One analysis of one chain as the JSON document `varnholt run --json` writes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"

namespace varnholt {

// Where the chain came from; absent values are null in the document.
struct ResultOrigin {
    std::string input;                 // the path as given
    std::string entry;                 // the entry id, or the file's base name
    std::optional<int> model;          // a structure file's model number
    std::optional<std::string> chain;  // a structure file's author chain id
    // A structure chain's helices and strands, as its file declares them
    // (written with a chain id, which only structure chains have).
    std::vector<ResidueRange> helices, strands;
};

// The document, one line and a line end: per residue the residue number,
// one-letter code, local and global radius, f-ratio, global ratio, global
// combination and memory list (combinations as residue numbers, null past
// the chain); the thickness with its atom and combination; the histogram
// with its bin edges; the counts; for a structure chain its helices and
// strands. Every number is the exact value of the stored float; a value
// that is not a number or infinite (no radius) is null. Keys in order of
// their names. The result must have a histogram.
std::string resultJson(const ResultOrigin& origin, const Chain& chain, const Result& result);

}  // namespace varnholt
