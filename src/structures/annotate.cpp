// Writing a chain annotated with per-residue values, as mmCIF or PDB through gemmi.
#define GEMMI_WRITE_IMPLEMENTATION
#include <gemmi/to_cif.hpp>
#include <gemmi/to_mmcif.hpp>
#include <gemmi/to_pdb.hpp>
#include <gemmi/polyheur.hpp>

#include <cmath>
#include <map>
#include <sstream>

#include "structures/structure_impl.hpp"
#include "varnholt/replace_file.hpp"

namespace varnholt {

namespace {

// B-factor and occupancy columns hold finite numbers only: a missing value
// (no radius, no ratio) is written as 0.
float columnValue(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// bFactor and occupancy hold one value per analysed residue, in the order analysedResidues returns
// for this model and chain.
void StructureFile::writeAnnotated(const std::string& path, int model, const std::string& id,
                                   const std::vector<float>& bFactor, const std::vector<float>& occupancy,
                                   bool allAtoms, AnnotationFormat format, FileSet* set) const {
    const gemmi::Structure& st = impl_->st;
    const gemmi::Model& source = structures::modelOf(st, model);
    const std::vector<structures::AnalysedResidue> residues = structures::analysedResidues(source, id);
    if (residues.size() != bFactor.size() || residues.size() != occupancy.size())
        throw StructureError("annotation values do not match the chain's residues");
    // Keyed by residue address. analysedResidues points into `source`, so the residues of the loop
    // below can be found by their own address.
    std::map<const gemmi::Residue*, std::size_t> indexOf;
    for (std::size_t r = 0; r < residues.size(); ++r) indexOf[residues[r].residue] = r;

    // The copy keeps only the name, cell, space group, resolution and info of the source. It holds
    // one model, made of the parts of chain `id`.
    gemmi::Structure out;
    out.name = st.name;
    out.cell = st.cell;
    out.spacegroup_hm = st.spacegroup_hm;
    out.resolution = st.resolution;
    out.info = st.info;
    gemmi::Model m(source.name);
    for (const gemmi::Chain& chain : source.chains) {
        // Every chain part named `id` is copied, since mmCIF can split one chain into several
        // parts.
        if (chain.name != id) continue;
        gemmi::Chain copy(chain.name);
        for (const gemmi::Residue& r : chain.residues) {
            const auto found = indexOf.find(&r);
            // Without allAtoms, only analysed residues are kept, and each is cut down to its
            // C-alpha atom.
            if (!allAtoms && found == indexOf.end()) continue;
            gemmi::Residue residue = r;
            if (!allAtoms) residue.atoms = {*residues[found->second].ca};
            for (gemmi::Atom& a : residue.atoms) {
                // Residues that are not analysed get 0 in both columns. These are residues without
                // a C-alpha, non-amino acids and repeated residue numbers, which appear only with
                // allAtoms.
                a.b_iso = found == indexOf.end() ? 0.0f : columnValue(bFactor[found->second]);
                a.occ = found == indexOf.end() ? 0.0f : columnValue(occupancy[found->second]);
                // Anisotropic values are cleared, so only the new B-factors describe each atom.
                a.aniso = {};
            }
            copy.residues.push_back(std::move(residue));
        }
        m.chains.push_back(std::move(copy));
    }
    out.models.push_back(std::move(m));
    // Lets gemmi derive the entities of the copied structure before it is written.
    gemmi::setup_entities(out);

    std::ostringstream text;
    try {
        if (format == AnnotationFormat::Pdb) {
            gemmi::PdbWriteOptions options;
            // No SEQRES records are written.
            options.seqres_records = false;
            gemmi::write_pdb(out, text, options);
        } else {
            gemmi::cif::write_cif_to_stream(text, gemmi::make_mmcif_document(out), gemmi::cif::Style::PreferPairs);
        }
    } catch (const std::exception& e) {
        throw StructureError("cannot write " + path + ": " + e.what());
    }
    // With a FileSet, the text is handed to it; without one, the file is replaced directly.
    if (set)
        set->write(path, text.str());
    else
        replaceFile(path, text.str());
}

}  // namespace varnholt
