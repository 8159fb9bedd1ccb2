// Fuzzes the structure reader behind `run` and `convert`: every protein chain
// it finds must survive a trip through a coordinates file unchanged.
#include <cstring>

#include "scratch_file.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/structure_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const varnholt::StructureFile file(scratchFile(data, size, "input.cif"));
        for (int model : file.modelNumbers()) {
            for (const std::string& id : file.proteinChains(model)) {
                varnholt::StructureChain c;
                try {
                    c = file.chain(model, id);
                } catch (const varnholt::StructureError&) {
                    continue;  // a coordinate or number too wide for the columns
                }
                const std::string path = (scratchDirectory() / "chain.dat").string();
                varnholt::writeCoordinatesFile(path, c.chain, {file.entry(), id, file.title(), "", c.serials});
                const std::optional<varnholt::Chain> back = varnholt::readCoordinatesFile(path);
                if (!back || back->atoms.size() != c.chain.atoms.size()) __builtin_trap();
                for (std::size_t a = 0; a < back->atoms.size(); ++a)
                    if (std::memcmp(&back->atoms[a].coords, &c.chain.atoms[a].coords, sizeof(float) * 3) != 0 ||
                        back->atoms[a].residue != c.chain.atoms[a].residue)
                        __builtin_trap();
            }
            break;  // the first model is enough per input
        }
    } catch (const varnholt::StructureError&) {
    } catch (const varnholt::FileError&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
