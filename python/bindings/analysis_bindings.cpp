// analyse(): numpy coordinates in, a result whose arrays are views of its own buffers out.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "analysis_support.hpp"
#include "bindings.hpp"
#include "chain_support.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/replace_file.hpp"
#include "varnholt/result_json.hpp"

namespace bindings {

// Registers the Result class and the module-level analyse function; every per-atom property is
// built through the perAtom helper below, and the scalar properties read the stored
// varnholt::Result directly.
void addAnalysis(py::module_& m) {
    py::class_<PyResult, std::shared_ptr<PyResult>> result(m, "Result", R"(The result of one analysis of a chain.

Per-atom arrays have one row per atom (atom p at index p - 1); positions in
combinations are 1-based; radii are in Angstrom, 0.0 meaning none and
inf "no radius" in global_radius.)");
    // The atom count is taken from localRadius, so that length is the first axis of every per-atom
    // view; a 5-atom result gives residues the shape (5,).
    auto n = [](const PyResult& r) { return py::ssize_t(r.result.localRadius.size()); };
    // A per-atom array as a read-only view: `field` picks the buffer, `inner`
    // gives the sizes after the atom axis.
    auto perAtom = [&result, n](const char* name, auto field, auto inner) {
        // The getter takes self as a plain py::object, not as PyResult, so that view() receives
        // the Python object itself along with the chosen buffer.
        result.def_property_readonly(name, [n, field, inner](py::object self) {
            const PyResult& r = self.cast<const PyResult&>();
            // The shape is the atom axis followed by the sizes `inner` gives; memory_combinations
            // of 10 atoms with memory 3 and width 4 becomes (10, 3, 4).
            std::vector<py::ssize_t> shape{n(r)};
            for (int size : inner(r.result)) shape.push_back(size);
            return view(self, field(r), shape);
        });
    };
    using Sizes = std::vector<int>;
    // These four give the axes after the atom axis: none for one value per atom, width for one
    // combination, memory for one radius per slot, both for the memory combinations.
    const auto none = [](const varnholt::Result&) { return Sizes{}; };
    const auto width = [](const varnholt::Result& r) { return Sizes{r.width}; };
    const auto memory = [](const varnholt::Result& r) { return Sizes{r.memory}; };
    const auto memoryWidth = [](const varnholt::Result& r) { return Sizes{r.memory, r.width}; };
    // Residue numbers come from PyResult's own copy, which analyse fills from the chain, not from
    // the result.
    perAtom("residues", [](const PyResult& r) -> const auto& { return r.residues; }, none);
    perAtom("local_radius", [](const PyResult& r) -> const auto& { return r.result.localRadius; }, none);
    perAtom("global_radius", [](const PyResult& r) -> const auto& { return r.result.globalRadius; }, none);
    perAtom("f_ratio", [](const PyResult& r) -> const auto& { return r.result.fRatio; }, none);
    perAtom("global_ratio", [](const PyResult& r) -> const auto& { return r.result.globalRatio; }, none);
    perAtom("global_combination", [](const PyResult& r) -> const auto& { return r.result.globalCombination; }, width);
    perAtom("memory_radii", [](const PyResult& r) -> const auto& { return r.result.memoryRadii; }, memory);
    perAtom("memory_combinations", [](const PyResult& r) -> const auto& { return r.result.memoryCombinations; },
            memoryWidth);
    result.def_property_readonly("fit", [](const PyResult& r) {
              return varnholt::name(r.result.fit);
          })
        .def_property_readonly("atoms", [n](const PyResult& r) { return n(r); })
        .def_property_readonly("width", [](const PyResult& r) { return r.result.width; },
                               "positions per combination: 3 (circles) or 4 (spheres)")
        .def_property_readonly("memory", [](const PyResult& r) { return r.result.memory; })
        .def_property_readonly("thickness", [](const PyResult& r) { return double(r.result.thickness); },
                               "the smallest global radius (a 32-bit value; inf when no atom has a radius)")
        .def_property_readonly("thickness_atom", [](const PyResult& r) { return r.result.thicknessAtom; })
        .def_property_readonly("thickness_combination", [](const PyResult& r) -> py::object {
            // A thickness atom of 0 means no atom gave a thickness, so there is no combination to
            // show. Otherwise the width positions (1-based) are copied into a new array, unlike
            // the per-atom views.
            if (r.result.thicknessAtom == 0) return py::none();
            const std::int32_t* c = r.result.combinationOf(r.result.thicknessAtom);
            return py::array_t<std::int32_t>(r.result.width, c);
        })
        .def_property_readonly("histogram", [](py::object self) -> py::object {
            const PyResult& r = self.cast<const PyResult&>();
            // The histogram is present only when the result has a thickness; its 200 counts are
            // copied into a fresh int64 array.
            if (!r.result.histogram) return py::none();
            py::array_t<std::int64_t> counts(varnholt::HISTOGRAMBINS, r.result.histogram->data());
            return counts;
        }, "the 200 counts (int64) of radii relative to the thickness; None without a thickness")
        .def_property_readonly_static("bin_edges", [](py::object) {
            // The edges are computed here, not stored: b runs from 0 to 200, which gives 201
            // values, and the property is static, so it can be read from the class itself.
            py::array_t<double> edges(varnholt::HISTOGRAMBINS + 1);
            for (int b = 0; b <= varnholt::HISTOGRAMBINS; ++b) edges.mutable_at(b) = varnholt::binUpperEdge(b);
            return edges;
        }, "the 201 bin edges in units of the thickness (bin 1 also holds smaller radii, bin 200 larger ones)")
        .def_property_readonly("problem_triples", [](const PyResult& r) {
            // One row per stored triple and three columns (i, j, k); an empty list gives the shape
            // (0, 3).
            py::array_t<std::int32_t> t({py::ssize_t(r.result.problemTriples.size()), py::ssize_t(3)});
            for (std::size_t p = 0; p < r.result.problemTriples.size(); ++p) {
                t.mutable_at(p, 0) = r.result.problemTriples[p].i;
                t.mutable_at(p, 1) = r.result.problemTriples[p].j;
                t.mutable_at(p, 2) = r.result.problemTriples[p].k;
            }
            return t;
        }, "circles: the first problem triples in sweep order (positions), at most 10,000; problem_triple_count counts all")
        .def_property_readonly("problem_triple_count", [](const PyResult& r) { return r.result.counts.problemTriples; })
        .def_property_readonly("combinations", [](const PyResult& r) { return r.result.counts.combinations; })
        .def_property_readonly("degenerate", [](const PyResult& r) { return r.result.counts.degenerate; })
        .def_property_readonly("skipped", [](const PyResult& r) { return r.result.counts.skipped; })
        .def(
            "to_json",
            [](const PyResult& r, const std::string& path, const py::object& chain) {
                // The check comes before any chain handling or file work, so nothing is written
                // for a result without a thickness.
                if (!r.result.histogram)
                    throw py::value_error("the result has no thickness: `varnholt run --json` writes no JSON for it");
                varnholt::ResultOrigin origin;
                varnholt::Chain named;
                if (!chain.is_none()) {
                    const PyChain& c = chain.cast<const PyChain&>();
                    // A chain of another length would pair residues with the wrong rows, so a
                    // mismatch raises ValueError before anything is written.
                    if (c.chain.atoms.size() != r.residues.size())
                        throw py::value_error("the chain has " + std::to_string(c.chain.atoms.size()) +
                                              " atoms, the result " + std::to_string(r.residues.size()));
                    named = c.chain;
                    // The origin takes the chain's path, entry, model and id, and its helix and
                    // strand pairs become ResidueRange values for the document.
                    origin.input = c.path, origin.entry = c.entry, origin.model = c.model, origin.chain = c.id;
                    for (const auto& [first, last] : c.helices) origin.helices.push_back({first, last});
                    for (const auto& [first, last] : c.strands) origin.strands.push_back({first, last});
                } else {
                    // Without a chain, each result row becomes an atom with the result's residue
                    // number and the code 'X', and zero coordinates. The origin keeps its
                    // defaults, which the document writes as null.
                    named.atoms.resize(r.residues.size());
                    for (std::size_t a = 0; a < r.residues.size(); ++a)
                        named.atoms[a].residue = r.residues[a], named.atoms[a].code = 'X';
                }
                const std::string text = varnholt::resultJson(origin, named, r.result);
                // The FileSet makes the file appear only once it is whole; if writing fails, the
                // set is destroyed without a commit. FileError becomes OSError with the same
                // message, and error_already_set carries that pending Python error out.
                try {
                    varnholt::FileSet set;
                    set.write(path, text);
                    set.commit();
                } catch (const varnholt::FileError& e) {
                    PyErr_SetString(PyExc_OSError, e.what());
                    throw py::error_already_set();
                }
            },
            py::arg("path"), py::arg("chain") = py::none(),
            R"(Writes the result as the JSON file of `varnholt run --json`, byte for byte the same
for the same chain when `chain` is what varnholt.read gave for it (its input path, entry,
model, chain id, residue numbers, codes, resolution and declared secondary structure);
without it, the residue numbers are the result's, the codes X and the origin null.
The file takes its name only when whole. Raises ValueError for a result without a
thickness, OSError when the file cannot be written.)")
        .def("__repr__", [](const PyResult& r) {
            // The thickness goes through Python's float str, so a chain without a radius shows
            // inf.
            return "<varnholt.Result " + std::string(varnholt::name(r.result.fit)) +
                   ", " + std::to_string(r.result.localRadius.size()) + " atoms, thickness " +
                   std::string(py::str(py::float_(r.result.thickness))) + ">";
        });

    defAnalysis(
        m, "analyse",
        [](const py::object& coords, varnholt::Fit f, varnholt::Options options, const py::object& residues,
           const py::object& progress) {
            // This is a shared_ptr because the class is registered with a shared_ptr holder, and
            // the per-atom views are taken from this object.
            auto out = std::make_shared<PyResult>();
            // Checking that the coordinates are usable is left to analyse, which raises there.
            const varnholt::Chain chain = chainOf(coords, residues);  // analyse checks its coordinates
            // The residue numbers are kept before the analysis runs, because Result holds none;
            // the residues view and to_json read them from here.
            for (const varnholt::Atom& a : chain.atoms) out->residues.push_back(a.residue);
            // The total number of combinations for N atoms and this fit is handed over so that
            // progress can be reported as a share. analyse runs inside the callback, so a stop
            // requested from Python ends it there.
            withPythonProgress(progress, options, varnholt::combinationsOf(int(chain.atoms.size()), f),
                               [&] { out->result = varnholt::analyse(chain, f, options); });
            return out;
        },
        R"(The circle or sphere analysis of a chain of C-alpha atoms.

coords: array of shape (N, 3), in Angstrom; each value is stored as a 32-bit
float, rounded once, as the coordinates file reader stores it.
fit: 'circles' (every triple) or 'spheres' (every quadruple).
threads: worker threads, 0 for one per core.
residues: residue numbers, one per atom (default 1 to N).
progress: called now and then with the share done; returning False stops.

The interpreter lock is released while the sweeps run; Ctrl-C stops them
within a second (KeyboardInterrupt). Raises ValueError for coordinates of a
wrong shape or not finite, or a chain too short for the analysis.)");
}

}  // namespace bindings
