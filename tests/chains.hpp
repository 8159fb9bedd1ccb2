// Small chains for the analysis tests.
#pragma once
#include <initializer_list>
#include <string>

#include "curvature/arrays.hpp"
#include "structure/atoms.hpp"
#include "textio/channels.hpp"

inline structure::AtomTable chainOf(std::initializer_list<std::array<float, 3>> coords) {
    structure::AtomTable atoms;
    int residue = 1;
    for (const auto& c : coords) atoms.push_back({residue++, c, 'G'});
    return atoms;
}

// Everything one analysis run hands back, with what it wrote to the console.
struct RunResult {
    curvature::RealArray FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS;
    curvature::CombinationArray GLOBALCOMBINATION;
    curvature::MemoryRadii MEMORYRADII;
    curvature::MemoryCombinations MEMORYCOMBINATIONS;
    curvature::Histogram HISTOGRAM{};
    std::string console;
};

template <class Analysis>
RunResult runAnalysis(Analysis analysis, int width, const structure::AtomTable& atoms, float THICKNESS) {
    RunResult r;
    const int n = static_cast<int>(atoms.size());
    r.MEMORYRADII = curvature::MemoryRadii(n, curvature::memoryFor(n));
    r.MEMORYCOMBINATIONS = curvature::MemoryCombinations(n, curvature::memoryFor(n), width);
    r.HISTOGRAM.fill(-7);  // shows whether a run touched it
    textio::Console::get().redirect(&r.console, nullptr);
    analysis(atoms, r.FRATIO, r.GLOBALRATIO, r.LOCALRADIUS, r.GLOBALRADIUS, r.GLOBALCOMBINATION, r.MEMORYRADII,
             r.MEMORYCOMBINATIONS, r.HISTOGRAM, THICKNESS);
    textio::Console::get().redirect(nullptr, nullptr);
    return r;
}
