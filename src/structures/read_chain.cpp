// One chain from a path, a coordinates file or a structure file told apart by content, as `run` reads it.
#include <filesystem>

#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/structure_file.hpp"

namespace varnholt {

ChainRead readChain(const std::string& path, const std::optional<std::string>& id, int model,
                    const std::function<bool()>& keepGoing) {
    ChainRead out;
    if (isCoordinatesFile(path)) {
        std::optional<Chain> chain = readCoordinatesFile(path);
        if (!chain) throw StructureError("not a coordinates file");
        out.chain.chain = std::move(*chain);
        // Refused at reading with its line, as `run` refuses it (the
        // analyses would refuse it later without one).
        if (const std::optional<CoordinateFault> fault = unusableCoordinate(out.chain.chain, Fit::Circles))
            throw StructureError("line " + std::to_string(fault->atom + 9) + ": the " + "xyz"[fault->axis] +
                                 " coordinate " + fault->why);
        out.entry = std::filesystem::path(path).stem().string();
        out.chain.insertionCodes.assign(out.chain.chain.atoms.size(), ' ');
        return out;
    }
    const StructureFile file = keepGoing ? StructureFile(path, keepGoing) : StructureFile(path);
    std::string chainId;
    if (id) {
        chainId = *id;
    } else {
        const std::vector<std::string> protein = file.proteinChains(model);
        if (protein.empty()) throw StructureError("no protein chain in model " + std::to_string(model));
        if (protein.size() > 1) {
            std::string names;
            for (const std::string& n : protein) names += (names.empty() ? "" : ", ") + n;
            throw StructureError("holds " + std::to_string(protein.size()) + " protein chains (" + names +
                                 "): name one");
        }
        chainId = protein.front();
    }
    out.chain = file.chain(model, chainId);
    out.entry = file.entry();
    out.model = model;
    return out;
}

}  // namespace varnholt
