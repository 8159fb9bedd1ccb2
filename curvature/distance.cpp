#include "curvature/distance.hpp"

#include <cassert>

#include "curvature/console_lines.hpp"
#include "curvature/reference_sweeps.hpp"
#include "curvature/results.hpp"

namespace curvature {

namespace {

// The steps both analyses share: clear, announce a statistics run, sweep,
// hand the memory lists and local radii back, derive the per-atom results.
template <class Records, class Sweep, class Derive>
void analyse(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS, Sweep sweep,
             Derive derive) {
    assert(FRATIO.empty() && GLOBALRATIO.empty() && LOCALRADIUS.empty() && GLOBALRADIUS.empty() &&
           GLOBALCOMBINATION.empty());
    Records rec(static_cast<int>(ATOMS.size()), MEMORYCOMBINATIONS.values);
    const bool statistics = THICKNESS != 0.0f;
    if (statistics) {
        statisticsPreamble();
        HISTOGRAM.fill(0);
    }
    sweep(ATOMS, rec, statistics ? &HISTOGRAM : nullptr, THICKNESS);

    MEMORYRADII.values = rec.memR;
    MEMORYCOMBINATIONS.values = rec.memC;
    LOCALRADIUS = rec.local;
    AtomResults res = derive(rec);
    GLOBALRADIUS = std::move(res.GLOBALRADIUS);
    GLOBALCOMBINATION = std::move(res.GLOBALCOMBINATION);
    FRATIO = std::move(res.FRATIO);
    GLOBALRATIO = std::move(res.GLOBALRATIO);
}

}  // namespace

void CIRCLES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS) {
    analyse<CircleRecords>(ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                           MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS, circleSweepReference, circleResults);
}

void SPHERES(const structure::AtomTable& ATOMS, RealArray& FRATIO, RealArray& GLOBALRATIO, RealArray& LOCALRADIUS,
             RealArray& GLOBALRADIUS, CombinationArray& GLOBALCOMBINATION, MemoryRadii& MEMORYRADII,
             MemoryCombinations& MEMORYCOMBINATIONS, Histogram& HISTOGRAM, float THICKNESS) {
    analyse<SphereRecords>(ATOMS, FRATIO, GLOBALRATIO, LOCALRADIUS, GLOBALRADIUS, GLOBALCOMBINATION, MEMORYRADII,
                           MEMORYCOMBINATIONS, HISTOGRAM, THICKNESS, sphereSweepReference, sphereResults);
}

}  // namespace curvature
