// Protein chains from PDB, mmCIF and mmJSON files (gzipped or not), and the
// chain written back annotated with per-residue results.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "varnholt/chain.hpp"
#include "varnholt/replace_file.hpp"

namespace varnholt {

// A failure to read a structure file or to find what was asked in it.
class StructureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One protein chain of a structure: its C-alpha atoms as a coordinates file
// holds them (each coordinate through the file's 10-column field, so that a
// converted file gives the very same chain), with what a converted file and
// a plot need besides.
struct StructureChain {
    Chain chain;                         // residue numbers are the author numbers
    std::string id;                      // the author chain id
    std::vector<std::int32_t> serials;   // the atom serial number of each C-alpha atom
    std::vector<char> insertionCodes;    // of each residue; ' ' for none
    std::vector<ResidueRange> helices;   // as the file declares them for this chain
    std::vector<ResidueRange> strands;
};

enum class AnnotationFormat { Mmcif, Pdb };

class StructureFile {
public:
    // Reads the file, whose format is recognised by content; throws StructureError.
    explicit StructureFile(const std::string& path);
    // The same, while the calling thread asks `keepGoing` about every 50 ms
    // (a large file takes tens of seconds to parse): when it returns false,
    // this throws Cancelled at once, and the reading, on a thread of its
    // own, ends alone and frees what it made.
    StructureFile(const std::string& path, const std::function<bool()>& keepGoing);
    ~StructureFile();
    StructureFile(StructureFile&&) noexcept;
    StructureFile& operator=(StructureFile&&) noexcept;

    const std::string& path() const;
    std::string entry() const;  // the entry id the file gives, else its base name
    std::string title() const;  // "" when the file has none
    int models() const;
    std::vector<int> modelNumbers() const;
    float resolution() const;   // in Angstrom; 0 when the file gives none (NMR)

    // The author ids of the chains of model `model` (its number in the file)
    // that hold an amino-acid residue with a C-alpha atom, in file order.
    std::vector<std::string> proteinChains(int model) const;
    // Which atoms: every amino-acid residue of the author chain (standard or
    // modified, such as MSE) that has an atom CA, in file order; of
    // alternative locations the first CA met; of two residues with the same
    // number and insertion code the first. Throws StructureError for a
    // missing model or chain (naming those that exist), for a chain without
    // such residues, and for a coordinate or residue number that does not
    // fit the fixed columns of a coordinates file.
    StructureChain chain(int model, const std::string& id) const;

    // Writes the chain's C-alpha atoms (or, with allAtoms, every atom of the
    // chain) with each analysed residue's value of `bFactor` in the B-factor
    // column and of `occupancy` in the occupancy column (one value per
    // C-alpha atom of chain(); atoms of other residues get 0). The file takes
    // its name only when complete (with `set`, when the set is committed).
    // Throws StructureError, or FileError when the file cannot be written.
    void writeAnnotated(const std::string& path, int model, const std::string& id, const std::vector<float>& bFactor,
                        const std::vector<float>& occupancy, bool allAtoms, AnnotationFormat format,
                        FileSet* set = nullptr) const;

private:
    struct Impl;
    static std::unique_ptr<Impl> read(const std::string& path);
    std::unique_ptr<Impl> impl_;
};

// The file's base name without compression and format extensions: "1k6p"
// for "data/1k6p.cif.gz".
std::string structureBaseName(std::string_view path);

// A chain read from a path as `varnholt run` reads it.
struct ChainRead {
    StructureChain chain;      // of a coordinates file: id "", no serials, blank insertion codes
    std::string entry;         // the structure's entry id, or the coordinates file's base name
    std::optional<int> model;  // a structure file's model; none for a coordinates file
};

// The file's kind by its content: a coordinates file (whose coordinates
// must be usable, else StructureError naming the line), or a structure file
// with the author chain `id` of model `model` (none: its only protein
// chain; StructureError naming them when it has several). While a structure
// file is parsed, `keepGoing` is asked as StructureFile asks it. Throws
// FileError, StructureError, Cancelled.
ChainRead readChain(const std::string& path, const std::optional<std::string>& id = std::nullopt, int model = 1,
                    const std::function<bool()>& keepGoing = {});

}  // namespace varnholt
