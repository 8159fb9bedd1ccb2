// read_machine_report(): a machine report and its statistics file, by the library's reader.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/report_reader.hpp"

namespace py = pybind11;

namespace bindings {

// Registers read_machine_report. The lambda reads both files first, then copies each header field
// and column into one dict.
void addReports(py::module_& m) {
    m.def(
        "read_machine_report",
        [](const std::string& report, const std::string& statistics) {
            varnholt::MachineReport r;
            varnholt::Histogram counts;
            // Both reads share one try block, so a FileError from either becomes a Python
            // ValueError whose text starts with that file's name. Other exception types are not
            // caught here.
            try {
                r = varnholt::readMachineReport(report);
                counts = varnholt::readStatisticsFile(statistics);
            } catch (const varnholt::FileError& e) {
                throw py::value_error(e.file() + ": " + e.reason());
            }
            // n is the residue count. local_ratio, f_ratio and spread each read n values, and
            // memory_ratios reads n times memory values.
            const py::ssize_t n = py::ssize_t(r.residues.size());
            py::dict out;
            out["fit"] = varnholt::name(r.fit);
            out["atom_type"] = r.atomType;
            out["resolution"] = double(r.resolution);
            out["thickness"] = double(r.thickness);
            // An array_t built from a size and a pointer, with no base object, copies the
            // elements, so the dict does not depend on r once the lambda returns.
            out["thickness_combination"] = py::array_t<std::int32_t>(r.thicknessCombination.size(),
                                                                     r.thicknessCombination.data());
            out["memory"] = r.memory;
            out["residues"] = py::array_t<std::int32_t>(n, r.residues.data());
            out["local_ratio"] = py::array_t<float>(n, r.localRatio.data());
            out["f_ratio"] = py::array_t<float>(n, r.fRatio.data());
            out["spread"] = py::array_t<std::int32_t>(n, r.spread.data());
            // Row-major with shape (n, memory): row i holds the memory slots of residue i. For 100
            // residues and memory 5, that is 500 floats.
            out["memory_ratios"] = py::array_t<float>({n, py::ssize_t(r.memory)}, r.memoryRatios.data());
            // Always HISTOGRAMBINS entries, whatever the statistics file held.
            out["histogram"] = py::array_t<std::int64_t>(varnholt::HISTOGRAMBINS, counts.data());
            return out;
        },
        py::arg("report"), py::arg("statistics"),
        R"(The numbers of a machine report (.cir or .sph) and its statistics file (.cdt or .sdt), as a dict
of arrays: residues, local_ratio, f_ratio, spread, memory_ratios (N, memory), histogram (200,) and the
header's fit, atom_type, resolution, thickness, thickness_combination and memory. Radii are in units of
the thickness; a field of asterisks reads as NaN. Raises ValueError naming the file and the line.)");
}

}  // namespace bindings
