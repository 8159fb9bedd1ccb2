// Reports read back: the numbers of a machine report and of a statistics file, as their fixed columns hold them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "varnholt/analysis.hpp"

namespace varnholt {

// A machine report (.cir or .sph). Its radii are in units of the
// thickness, printed with three decimals; a field too wide for its columns
// (asterisks) reads as NaN.
struct MachineReport {
    Fit fit = Fit::Circles;
    std::string atomType;
    float resolution = 0.0f, thickness = 0.0f;  // as printed, two decimals
    std::vector<std::int32_t> thicknessCombination;
    int memory = 0;
    // Per atom:
    std::vector<std::int32_t> residues;
    std::vector<float> localRatio;     // local radius over the thickness
    std::vector<float> fRatio;
    std::vector<std::int32_t> spread;  // of the global combination's positions
    std::vector<float> memoryRatios;   // `memory` per atom; 0.000 for an empty slot
};

// Throws FileError (channel 4) naming the file, and the line for a line
// that is not what the report writer writes.
MachineReport readMachineReport(const std::string& path);

// The 200 counts of a statistics file (.cdt or .sdt), as its 32-bit
// counters hold them. Throws FileError (channel 5).
Histogram readStatisticsFile(const std::string& path);

}  // namespace varnholt
