// The circle and sphere reports of one chain: a human report, a machine
// report, the histogram file and the console verdict.
#pragma once
#include <string>

#include "curvature/arrays.hpp"
#include "structure/atoms.hpp"

namespace reports {

struct ReportData {
    const structure::AtomTable& ATOMS;
    const std::string& ATOMTYPE;
    float RESOLUTION;
    float THICKNESS;
    const curvature::RealArray& LOCALRADIUS;
    const curvature::RealArray& FRATIO;
    const curvature::RealArray& GLOBALRADIUS;
    const curvature::CombinationArray& GLOBALCOMBINATION;
    const curvature::MemoryRadii& MEMORYRADII;
    const curvature::MemoryCombinations& MEMORYCOMBINATIONS;
    const curvature::Histogram& HISTOGRAM;
};

// `entry` is the list entry in hand; its extension is overwritten for each file named.
void writeCircleReport(std::string& entry, const std::string& CLASSTAG, const ReportData& data);
void writeSphereReport(std::string& entry, const std::string& CLASSTAG, const ReportData& data);

}  // namespace reports
