// The JSON document of a result, through nlohmann::json.
#include "varnholt/result_json.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "varnholt/version.hpp"

namespace varnholt {

namespace {

using nlohmann::json;

// A float as its exact value; NaN and infinities (no value) as null.
json number(float v) { return std::isfinite(v) ? json(double(v)) : json(nullptr); }

// Atom positions as residue numbers; a position outside the chain (0: none) is null.
json residuesOf(const Chain& chain, const std::int32_t* positions, int width) {
    // Returns one entry per position, in order. With a chain of 10 atoms, positions {3, 0} give
    // [residue of atom 3, null].
    json list = json::array();
    for (int c = 0; c < width; ++c) {
        const int p = positions[c];
        // Positions are 1-based atom indices. Zero, negative values and values past the chain's
        // end all become null.
        list.push_back(p >= 1 && p <= int(chain.atoms.size()) ? json(chain.atoms[p - 1].residue) : json(nullptr));
    }
    return list;
}

}  // namespace

std::string resultJson(const ResultOrigin& origin, const Chain& chain, const Result& r) {
    // Every per-residue array below has exactly n entries, in chain order.
    const int n = static_cast<int>(chain.atoms.size());
    json residues;
    // The residues are stored as parallel columns, one array per quantity, rather than as one
    // object per residue.
    json number_ = json::array(), code = json::array(), local = json::array(), global = json::array(),
         fRatio = json::array(), globalRatio = json::array(), combination = json::array(),
         memoryRadii = json::array(), memoryCombinations = json::array();
    for (int a = 1; a <= n; ++a) {
        number_.push_back(chain.atoms[a - 1].residue);
        // The one-letter code, written as a one-character string.
        code.push_back(std::string(1, chain.atoms[a - 1].code));
        // number() turns a non-finite radius or ratio into null.
        local.push_back(number(r.localRadius[a - 1]));
        global.push_back(number(r.globalRadius[a - 1]));
        fRatio.push_back(number(r.fRatio[a - 1]));
        globalRatio.push_back(number(r.globalRatio[a - 1]));
        combination.push_back(residuesOf(chain, r.combinationOf(a), r.width));
        // For each atom, one inner array with r.memory entries, one per slot.
        json radii = json::array(), combos = json::array();
        for (int slot = 1; slot <= r.memory; ++slot) {
            // A slot whose radius is exactly 0 counts as empty. Its radius is still written as 0,
            // but its combination is null.
            const bool empty = r.memoryRadius(a, slot) == 0.0f;
            radii.push_back(number(r.memoryRadius(a, slot)));
            combos.push_back(empty ? json(nullptr) : residuesOf(chain, r.memoryCombination(a, slot), r.width));
        }
        memoryRadii.push_back(std::move(radii));
        memoryCombinations.push_back(std::move(combos));
    }
    residues["number"] = std::move(number_);
    residues["code"] = std::move(code);
    residues["local_radius"] = std::move(local);
    residues["global_radius"] = std::move(global);
    residues["f_ratio"] = std::move(fRatio);
    residues["global_ratio"] = std::move(globalRatio);
    residues["global_combination"] = std::move(combination);
    residues["memory_radii"] = std::move(memoryRadii);
    residues["memory_combinations"] = std::move(memoryCombinations);

    // Two parallel arrays: the upper edge of each bin and its count, for k = 1 to HISTOGRAMBINS.
    json edges = json::array(), counts = json::array();
    for (int k = 1; k <= HISTOGRAMBINS; ++k) {
        edges.push_back(binUpperEdge(k));
        // r.histogram is dereferenced without a check here.
        counts.push_back((*r.histogram)[k - 1]);
    }
    json doc;
    doc["varnholt"] = VERSION;
    doc["input"] = origin.input;
    doc["entry"] = origin.entry;
    // Model and chain are null when the origin does not give them.
    doc["model"] = origin.model ? json(*origin.model) : json(nullptr);
    doc["chain"] = origin.chain ? json(*origin.chain) : json(nullptr);
    doc["analysis"] = name(r.fit);
    doc["atom_type"] = chain.atomType;
    doc["resolution"] = number(chain.resolution);
    doc["atoms"] = n;
    doc["memory"] = r.memory;
    doc["thickness"] = number(r.thickness);
    doc["thickness_atom"] = r.thicknessAtom;
    // The thickness combination is written as residue numbers, not as atom positions.
    doc["thickness_combination"] = residuesOf(chain, r.combinationOf(r.thicknessAtom), r.width);
    doc["residues"] = std::move(residues);
    doc["histogram"] = {{"bin_upper_edges", std::move(edges)}, {"counts", std::move(counts)}};
    doc["counts"] = {{"combinations", r.counts.combinations},
                     {"degenerate", r.counts.degenerate},
                     {"skipped", r.counts.skipped}};

    // Helices and strands are written only when the origin names a chain. Without one, the
    // "helices" and "strands" keys are absent.
    if (origin.chain) {
        // As residue numbers, first and last of each, in the file's order.
        const auto ranges = [](const std::vector<ResidueRange>& list) {
            json out = json::array();
            // Each range becomes a two-element array, [first, last].
            for (const ResidueRange& range : list) out.push_back({range.first, range.last});
            return out;
        };
        doc["helices"] = ranges(origin.helices);
        doc["strands"] = ranges(origin.strands);
    }
    // dump() with no indent gives a single line; a newline ends the document.
    return doc.dump() + "\n";
}

}  // namespace varnholt
