// analyse(): numpy coordinates in, a result whose arrays are views of its own buffers out.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "bindings.hpp"
#include "varnholt/analysis.hpp"

namespace py = pybind11;

namespace bindings {

namespace {

// The result with the residue numbers it is reported by.
struct PyResult {
    varnholt::Result result;
    std::vector<std::int32_t> residues;
};

// A read-only numpy view of a buffer of the result, which it keeps alive.
template <class T>
py::array view(const py::object& owner, const std::vector<T>& data, std::vector<py::ssize_t> shape) {
    py::array a(py::dtype::of<T>(), shape, {}, data.data(), owner);
    a.attr("setflags")(py::arg("write") = false);
    return a;
}

varnholt::Fit fitOf(const std::string& fit) {
    if (fit == "circles") return varnholt::Fit::Circles;
    if (fit == "spheres") return varnholt::Fit::Spheres;
    throw py::value_error("fit must be 'circles' or 'spheres', not '" + fit + "'");
}

// The coordinates as the reader would store them: each rounded once to a 32-bit float.
varnholt::Chain chainOf(const py::handle& coords, const py::object& residues) {
    const py::array asArray = py::array::ensure(coords);
    if (!asArray) throw py::value_error("coords must be an array of shape (N, 3)");
    if (asArray.ndim() != 2 || asArray.shape(1) != 3)
        throw py::value_error("coords must have shape (N, 3), not " + std::string(py::str(asArray.attr("shape"))));
    const char kind = asArray.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') throw py::value_error("coords must hold real numbers");
    varnholt::Chain chain;
    const py::ssize_t n = asArray.shape(0);
    chain.atoms.resize(static_cast<std::size_t>(n));
    if (asArray.dtype().is(py::dtype::of<float>())) {
        const auto c = py::array_t<float, py::array::forcecast>::ensure(asArray).unchecked<2>();
        for (py::ssize_t a = 0; a < n; ++a)
            for (int m = 0; m < 3; ++m) chain.atoms[a].coords[m] = c(a, m);
    } else {
        const auto c = py::array_t<double, py::array::forcecast>::ensure(asArray).unchecked<2>();
        for (py::ssize_t a = 0; a < n; ++a)
            for (int m = 0; m < 3; ++m) chain.atoms[a].coords[m] = static_cast<float>(c(a, m));
    }
    for (py::ssize_t a = 0; a < n; ++a) {
        chain.atoms[a].residue = static_cast<std::int32_t>(a + 1);
        chain.atoms[a].code = 'X';
    }
    if (!residues.is_none()) {
        const auto numbers = py::array_t<std::int64_t, py::array::forcecast>::ensure(residues);
        if (!numbers || numbers.ndim() != 1 || numbers.shape(0) != n)
            throw py::value_error("residues must hold one residue number per atom");
        for (py::ssize_t a = 0; a < n; ++a) chain.atoms[a].residue = static_cast<std::int32_t>(numbers.at(a));
    }
    return chain;
}

}  // namespace

void addAnalysis(py::module_& m) {
    py::class_<PyResult, std::shared_ptr<PyResult>> result(m, "Result", R"(The result of one analysis of a chain.

Per-atom arrays have one row per atom (atom p at index p - 1); positions in
combinations are 1-based; radii are in Angstrom, 0.0 meaning none and
inf "no radius" in global_radius.)");
    auto n = [](const PyResult& r) { return py::ssize_t(r.result.localRadius.size()); };
    // A per-atom array as a read-only view: `field` picks the buffer, `inner`
    // gives the sizes after the atom axis.
    auto perAtom = [&result, n](const char* name, auto field, auto inner) {
        result.def_property_readonly(name, [n, field, inner](py::object self) {
            const PyResult& r = self.cast<const PyResult&>();
            std::vector<py::ssize_t> shape{n(r)};
            for (int size : inner(r.result)) shape.push_back(size);
            return view(self, field(r), shape);
        });
    };
    using Sizes = std::vector<int>;
    const auto none = [](const varnholt::Result&) { return Sizes{}; };
    const auto width = [](const varnholt::Result& r) { return Sizes{r.width}; };
    const auto memory = [](const varnholt::Result& r) { return Sizes{r.memory}; };
    const auto memoryWidth = [](const varnholt::Result& r) { return Sizes{r.memory, r.width}; };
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
              return r.result.fit == varnholt::Fit::Circles ? "circles" : "spheres";
          })
        .def_property_readonly("atoms", [n](const PyResult& r) { return n(r); })
        .def_property_readonly("width", [](const PyResult& r) { return r.result.width; },
                               "positions per combination: 3 (circles) or 4 (spheres)")
        .def_property_readonly("memory", [](const PyResult& r) { return r.result.memory; })
        .def_property_readonly("thickness", [](const PyResult& r) { return double(r.result.thickness); },
                               "the smallest global radius (a 32-bit value; inf when no atom has a radius)")
        .def_property_readonly("thickness_atom", [](const PyResult& r) { return r.result.thicknessAtom; })
        .def_property_readonly("thickness_combination", [](const PyResult& r) -> py::object {
            if (r.result.thicknessAtom == 0) return py::none();
            const std::int32_t* c = r.result.combinationOf(r.result.thicknessAtom);
            return py::array_t<std::int32_t>(r.result.width, c);
        })
        .def_property_readonly("histogram", [](py::object self) -> py::object {
            const PyResult& r = self.cast<const PyResult&>();
            if (!r.result.histogram) return py::none();
            py::array_t<std::int64_t> counts(varnholt::HISTOGRAMBINS, r.result.histogram->data());
            return counts;
        }, "the 200 counts (int64) of radii relative to the thickness; None without a thickness")
        .def_property_readonly_static("bin_edges", [](py::object) {
            py::array_t<double> edges(varnholt::HISTOGRAMBINS + 1);
            for (int b = 0; b <= varnholt::HISTOGRAMBINS; ++b) edges.mutable_at(b) = 1.0 + b / 100.0;
            return edges;
        }, "the 201 bin edges in units of the thickness (bin 1 also holds smaller radii, bin 200 larger ones)")
        .def_property_readonly("problem_triples", [](const PyResult& r) {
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
        .def("__repr__", [](const PyResult& r) {
            return "<varnholt.Result " + std::string(r.result.fit == varnholt::Fit::Circles ? "circles" : "spheres") +
                   ", " + std::to_string(r.result.localRadius.size()) + " atoms, thickness " +
                   std::string(py::str(py::float_(r.result.thickness))) + ">";
        });

    m.def(
        "analyse",
        [](const py::object& coords, const std::string& fit, int threads, const py::object& residues,
           const py::object& progress) {
            const varnholt::Fit f = fitOf(fit);
            if (threads < 0) throw py::value_error("threads must be 0 (one per core) or more");
            auto out = std::make_shared<PyResult>();
            const varnholt::Chain chain = chainOf(coords, residues);
            if (const auto fault = varnholt::unusableCoordinate(chain, f))
                throw py::value_error(std::string("the ") + "xyz"[fault->axis] + " coordinate of atom " +
                                      std::to_string(fault->atom + 1) + " " + fault->why);
            for (const varnholt::Atom& a : chain.atoms) out->residues.push_back(a.residue);
            varnholt::Options options;
            options.threads = threads;
            bool interrupted = false;
            std::unique_ptr<py::error_already_set> callbackError;
            // Called from this thread with the interpreter lock released: take it,
            // let Python handle its signals (Ctrl-C), then ask the caller's callback.
            options.progress = [&](double fraction) {
                py::gil_scoped_acquire gil;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    return false;
                }
                if (progress.is_none()) return true;
                try {
                    // Its truth decides, as for an `if` (None goes on); an
                    // exception, also from its __bool__, stops the analysis
                    // and reaches the caller.
                    const py::object answer = progress(fraction);
                    if (answer.is_none()) return true;
                    const int truth = PyObject_IsTrue(answer.ptr());
                    if (truth < 0) throw py::error_already_set();
                    return truth == 1;
                } catch (py::error_already_set& e) {
                    callbackError = std::make_unique<py::error_already_set>(std::move(e));
                    return false;
                }
            };
            try {
                // A chain too short: std::invalid_argument, which reaches Python as ValueError.
                py::gil_scoped_release nogil;
                out->result = varnholt::analyse(chain, f, options);
            } catch (const varnholt::Cancelled&) {
                if (interrupted) throw py::error_already_set();
                if (callbackError) throw std::move(*callbackError);
                throw py::value_error("the progress callback stopped the analysis");
            }
            // Its last call, at the end, has nothing left to stop, but its exception still reaches the caller.
            if (callbackError) throw std::move(*callbackError);
            return out;
        },
        py::arg("coords"), py::arg("fit") = "circles", py::arg("threads") = 0, py::arg("residues") = py::none(),
        py::arg("progress") = py::none(),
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
