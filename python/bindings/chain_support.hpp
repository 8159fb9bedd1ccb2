// The chain that varnholt.read gives: what the analysis and chain bindings share.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "varnholt/chain.hpp"

namespace bindings {

struct PyChain {
    varnholt::Chain chain;
    std::string path, entry;
    std::optional<std::string> id;  // none for a coordinates file
    std::optional<int> model;
    std::string insertionCodes;
    std::vector<std::pair<int, int>> helices, strands;
};

}  // namespace bindings
