// read(): a chain from a coordinates file or a structure file, as the command line reads it.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <optional>

#include "bindings.hpp"
#include "chain_support.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/structure_file.hpp"

namespace py = pybind11;

namespace bindings {

namespace {

// Turns each declared range into a (first, last) pair in the same order, so that pybind11/stl
// hands Python a list of tuples; no ranges give an empty list.
std::vector<std::pair<int, int>> rangesOf(const std::vector<varnholt::ResidueRange>& ranges) {
    std::vector<std::pair<int, int>> out;
    for (const varnholt::ResidueRange& r : ranges) out.emplace_back(r.first, r.last);
    return out;
}

// Reads one chain and copies what Python shows into a PyChain: file errors become
// FileNotFoundError or ValueError, and a signal during parsing becomes the signal's own exception.
PyChain readChain(const std::string& path, const std::optional<std::string>& id, int model) {
    // Checked before the library is called so that a missing file raises FileNotFoundError with
    // this message instead of going through the FileError branch below as ValueError.
    if (!std::filesystem::exists(path)) {
        PyErr_SetString(PyExc_FileNotFoundError, ("no such file: " + path).c_str());
        throw py::error_already_set();
    }
    // Assigned inside the try, whose scope also bounds the released lock, and used after it; every
    // catch throws, so past the try it always holds a value.
    std::optional<varnholt::ChainRead> read;
    try {
        // Parsing a large file takes seconds: Ctrl-C stops it within a
        // fraction of one, the interpreter free meanwhile.
        py::gil_scoped_release nogil;
        // The read runs without the interpreter lock, so the callback takes it back before
        // PyErr_CheckSignals runs Python's signal handlers; a nonzero result means a handler
        // raised, and false asks the read to stop, which the catch of Cancelled below expects.
        read = varnholt::readChain(path, id, model, [] {
            py::gil_scoped_acquire gil;
            return PyErr_CheckSignals() == 0;
        });
    } catch (const varnholt::Cancelled&) {
        // error_already_set picks up the exception that PyErr_CheckSignals left pending.
        throw py::error_already_set();  // the signal's exception, KeyboardInterrupt for Ctrl-C
    } catch (const varnholt::StructureError& e) {
        const std::string why = e.what();
        // rfind with position 0 is a prefix test; the message loses its last eight characters
        // ("name one") and gets "give chain=" instead, so "<path> holds …: name one" reads "<path>
        // holds …: give chain=". The path is joined with a space here, not ": ", because "holds"
        // continues the sentence.
        if (why.rfind("holds ", 0) == 0)  // several protein chains
            throw py::value_error(path + " " + why.substr(0, why.size() - std::string("name one").size()) + "give chain=");
        // Every other structure error, prefixed with the path.
        throw py::value_error(path + ": " + why);
    } catch (const varnholt::FileError& e) {
        // A file that exists but cannot be read or parsed reports its reason, prefixed with the
        // path.
        throw py::value_error(path + ": " + e.reason());
    }
    PyChain out;
    out.path = path;
    out.chain = read->chain.chain;
    out.entry = read->entry;
    out.model = read->model;
    // Only a structure file's read has a model, so the id stays None for a coordinates file, as
    // the "chain" attribute's docstring says.
    if (read->model) out.id = read->chain.id;  // a structure file's
    // Copied into a std::string, which Python receives as a str.
    out.insertionCodes.assign(read->chain.insertionCodes.begin(), read->chain.insertionCodes.end());
    out.helices = rangesOf(read->chain.helices);
    out.strands = rangesOf(read->chain.strands);
    return out;
}

}  // namespace

// Chain is read-only from Python: coords, residues and codes are rebuilt from the atoms on every
// access, so changing a returned array leaves the chain as it was.
void addChains(py::module_& m) {
    py::class_<PyChain>(m, "Chain", "A chain of C-alpha atoms, as read from a coordinates file or a structure file.")
        .def_property_readonly("coords", [](const PyChain& c) {
            // A fresh float32 (N, 3) array each time; an empty chain gives shape (0, 3).
            py::array_t<float> xyz({py::ssize_t(c.chain.atoms.size()), py::ssize_t(3)});
            for (std::size_t a = 0; a < c.chain.atoms.size(); ++a)
                for (int k = 0; k < 3; ++k) xyz.mutable_at(a, k) = c.chain.atoms[a].coords[k];
            return xyz;
        }, "(N, 3) float32 coordinates in Angstrom")
        .def_property_readonly("residues", [](const PyChain& c) {
            // int32 residue numbers in atom order, a fresh array each time.
            py::array_t<std::int32_t> numbers(py::ssize_t(c.chain.atoms.size()));
            for (std::size_t a = 0; a < c.chain.atoms.size(); ++a) numbers.mutable_at(a) = c.chain.atoms[a].residue;
            return numbers;
        }, "the residue numbers (author numbers for a structure file)")
        .def_property_readonly("codes", [](const PyChain& c) {
            std::string codes;
            // One character per atom, in atom order, so len(codes) equals len(chain).
            for (const varnholt::Atom& a : c.chain.atoms) codes += a.code;
            return codes;
        }, "the one-letter codes, one character per atom")
        .def_property_readonly("insertion_codes", [](const PyChain& c) { return c.insertionCodes; })
        .def_readonly("path", &PyChain::path)
        .def_readonly("entry", &PyChain::entry)
        .def_readonly("chain", &PyChain::id, "the author chain id; None for a coordinates file")
        .def_readonly("model", &PyChain::model)
        .def_property_readonly("resolution", [](const PyChain& c) { return double(c.chain.resolution); })
        .def_property_readonly("atom_type", [](const PyChain& c) { return c.chain.atomType; })
        .def_readonly("helices", &PyChain::helices, "(first, last) residue numbers of the helices the file declares")
        .def_readonly("strands", &PyChain::strands, "(first, last) residue numbers of the strands the file declares")
        .def("__len__", [](const PyChain& c) { return c.chain.atoms.size(); })
        .def("__repr__", [](const PyChain& c) {
            // With entry E, chain A and 120 atoms this gives "<varnholt.Chain E chain A, 120
            // atoms>"; without an id the " chain …" part is left out.
            return "<varnholt.Chain " + c.entry + (c.id ? " chain " + *c.id : std::string()) + ", " +
                   std::to_string(c.chain.atoms.size()) + " atoms>";
        });

    // The Python keyword chain feeds readChain's id; model defaults to 1.
    m.def("read", &readChain, py::arg("path"), py::arg("chain") = py::none(), py::arg("model") = 1,
          R"(A chain from a coordinates file or a structure file (PDB, mmCIF, mmJSON, gzipped or not).

The atoms are those the command line analyses: every amino-acid residue of
the chain with an atom CA, the first alternative location, author residue
numbers. A structure file with several protein chains needs chain=.
Raises FileNotFoundError, or ValueError naming what is wrong.)");
}

}  // namespace bindings
