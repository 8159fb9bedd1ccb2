// The parts of the Python module, one area each, gathered by module.cpp.
#pragma once
#include <pybind11/pybind11.h>

namespace bindings {

void addAnalysis(pybind11::module_& m);  // analyse() and its result
void addFrames(pybind11::module_& m);    // analyse_frames(): the frames of a trajectory
void addChains(pybind11::module_& m);    // read(): coordinates files and structure files
void addReports(pybind11::module_& m);   // read_machine_report(): reports read back
void addCommand(pybind11::module_& m);   // run_program(): the program, for the `varnholt` command

}  // namespace bindings
