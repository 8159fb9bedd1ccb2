// What the analysis bindings share: the result type, numpy views, the
// conversion of coordinates, and running the library under Python's rules.
#pragma once
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "varnholt/analysis.hpp"

namespace bindings {

namespace py = pybind11;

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

// The options of an analysis call.
inline varnholt::Options optionsWith(int threads) {
    if (threads < 0) throw py::value_error("threads must be 0 (one per core) or more");
    varnholt::Options options;
    options.threads = threads;
    return options;
}

inline varnholt::Fit fitOf(const std::string& fit) {
    if (const std::optional<varnholt::Fit> named = varnholt::fitNamed(fit)) return *named;
    throw py::value_error("fit must be 'circles' or 'spheres', not '" + fit + "'");
}

// Registers an analysis call of (coords, fit, threads, residues, progress)
// with those names and their defaults; `function` takes the fit and the
// options they name (coords, Fit, Options, residues, progress).
template <class Function>
void defAnalysis(py::module_& m, const char* name, Function function, const char* doc) {
    m.def(
        name,
        [function](const py::object& coords, const std::string& fit, int threads, const py::object& residues,
                   const py::object& progress) {
            const varnholt::Fit f = fitOf(fit);
            return function(coords, f, optionsWith(threads), residues, progress);
        },
        py::arg("coords"), py::arg("fit") = "circles", py::arg("threads") = 0, py::arg("residues") = py::none(),
        py::arg("progress") = py::none(), doc);
}

// The coordinates as the reader would store them: each rounded once to a 32-bit float.
inline varnholt::Chain chainOf(const py::handle& coords, const py::object& residues) {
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

// Runs `analysis` (which calls the library with `options`) with the
// interpreter lock released. The library's progress calls, made from this
// thread, take the lock, let Python handle its signals (Ctrl-C: the
// analysis stops and KeyboardInterrupt follows), then ask the caller's
// callback: its truth decides, as for an `if` (None goes on); an exception,
// also from its __bool__ or at the last call, stops the analysis and reaches
// the caller.
//
// An analysis of fewer than BRIEFCOMBINATIONS combinations (a few
// milliseconds) without a callback runs without progress calls: Python
// sees Ctrl-C as soon as it returns, and with none to report the calling
// thread works beside the others instead of waiting for them.
constexpr std::int64_t BRIEFCOMBINATIONS = 1'000'000;

template <class Analysis>
void withPythonProgress(const py::object& progress, varnholt::Options& options, std::int64_t combinations,
                        Analysis&& analysis) {
    bool interrupted = false;
    std::unique_ptr<py::error_already_set> callbackError;
    if (progress.is_none() && combinations < BRIEFCOMBINATIONS) {
        py::gil_scoped_release nogil;
        analysis();
        return;
    }
    options.progress = [&](double fraction) {
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
            interrupted = true;
            return false;
        }
        if (progress.is_none()) return true;
        try {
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
        analysis();
    } catch (const varnholt::Cancelled&) {
        if (interrupted) throw py::error_already_set();
        if (callbackError) throw std::move(*callbackError);
        throw py::value_error("the progress callback stopped the analysis");
    }
    if (callbackError) throw std::move(*callbackError);
}

// ValueError for the first coordinate the analysis cannot take; `frame`
// names the frame of a trajectory (-1: none).
inline void checkCoordinates(const varnholt::Chain& chain, varnholt::Fit fit, long frame = -1) {
    if (const auto fault = varnholt::unusableCoordinate(chain, fit))
        throw py::value_error((frame >= 0 ? "frame " + std::to_string(frame) + ": " : std::string()) + "the " +
                              "xyz"[fault->axis] + " coordinate of atom " + std::to_string(fault->atom + 1) + " " +
                              fault->why);
}


}  // namespace bindings
