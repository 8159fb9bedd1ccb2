// Small chains for the analysis tests.
#pragma once
#include <array>
#include <initializer_list>

#include "varnholt/chain.hpp"

// Builds a chain with one atom per coordinate triple, in the given order, numbered from residue 1,
// each tagged 'G'.
inline varnholt::Chain chainOf(std::initializer_list<std::array<float, 3>> coords) {
    varnholt::Chain chain;
    int residue = 1;
    for (const auto& c : coords) chain.atoms.push_back({residue++, c, 'G'});
    return chain;
}
