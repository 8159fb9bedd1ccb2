// The JSON file of a result: the library's document, written into the analysis's set of files.
#include "cli/json_output.hpp"

#include "varnholt/result_json.hpp"

namespace cli {

void writeResultJson(const std::string& path, const ChainOrigin& origin, const varnholt::Chain& chain,
                     const varnholt::Result& r, const varnholt::StructureChain* declared,
                     varnholt::FileSet& set) {
    varnholt::ResultOrigin from;
    from.input = origin.input, from.entry = origin.entry;
    if (origin.model != "NA") from.model = std::stoi(origin.model);
    if (origin.chain != "NA") from.chain = origin.chain;
    if (declared) from.helices = declared->helices, from.strands = declared->strands;
    set.write(path, varnholt::resultJson(from, chain, r));
}

}  // namespace cli
