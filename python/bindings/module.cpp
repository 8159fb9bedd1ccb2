// The compiled part of the varnholt Python package: varnholt._varnholt.
#include "bindings.hpp"
#include "varnholt/version.hpp"

PYBIND11_MODULE(_varnholt, m) {
    m.doc() = "How tightly the backbone of a protein chain is curved (the compiled core of varnholt).";
    m.attr("__version__") = varnholt::VERSION;
    bindings::addAnalysis(m);
    bindings::addFrames(m);
    bindings::addChains(m);
    bindings::addReports(m);
    bindings::addCommand(m);
}
