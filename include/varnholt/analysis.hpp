// The circle or sphere analysis of one chain: options in, one result out.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "varnholt/chain.hpp"

namespace varnholt {

enum class Fit {
    Circles,  // the circle through every triple of atoms
    Spheres,  // the sphere through every quadruple of atoms
};

enum class Engine {
    Fast,   // threads, vector lanes and proven pruning; the same result, bit for bit
    Plain,  // every combination in order, one at a time: the reference
};

struct Options {
    Engine engine = Engine::Fast;
    int threads = 0;      // worker threads of the fast engine; 0: usableCores()
    bool pruning = true;  // spheres: skip quadruples proven to change nothing but the last bin's count
    // The fast engine's batch kernels: "" for the fastest set this machine
    // runs, or one by name ("avx512", "avx2", "baseline"; kernelSets() says
    // which there are). Every set gives the same result, bit for bit.
    std::string kernels;
    // Called now and then from the thread that called analyse, with the
    // share of the analysis done (0 to 1, never decreasing). Returning false
    // stops the analysis: analyse then throws Cancelled, soon after.
    std::function<bool(double fraction)> progress;
};

// Thrown by analyse when the progress callback asked it to stop.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("the analysis was stopped") {}
};

inline constexpr int HISTOGRAMBINS = 200;
// Bin b at index b - 1. Counted in 64 bits: a chain of 470 atoms already
// has more than 2^31 quadruples in its last bin.
using Histogram = std::array<std::int64_t, HISTOGRAMBINS>;

// The global radius of an atom that no circle (sphere) reaches, because
// degenerate combinations emptied all its minima: it never gives the
// thickness, and its combination is all zeros.
inline constexpr float NORADIUS = std::numeric_limits<float>::infinity();

// A triple whose rounded area came out zero or negative although its
// rounded cross product is not zero: its radius is 0.0, and the dialogue
// program names it on the console.
struct ProblemTriple {
    std::int32_t i, j, k;  // positions
    float crossSquared;    // the squared length of the cross product
};

struct Counts {
    std::int64_t combinations = 0;  // triples or quadruples of the chain
    std::int64_t degenerate = 0;    // of them without a circle or sphere (radius 0.0)
    std::int64_t skipped = 0;       // proven to fall in the last bin and computed no further
    std::int64_t skippedByBlock = 0;  // of them, proven a whole ball of last atoms (a batch of quadruples) at once
};

// What the fast engine did beyond the plain sweep, for statistics.
struct EngineNotes {
    int repairedAtoms = 0;                     // non-local minima computed again after pruning
    std::int64_t repairedCombinations = 0;
    bool prunedSweepRepeated = false;          // a pruned sweep could not be shown sound and ran again in full
    std::int64_t keptRadii = 0;                // radii kept aside until the thickness was known
};

// Positions are 1-based everywhere; per-atom arrays have one element per
// atom, atom p at index p - 1. Radii are in Angstrom, 0.0 meaning none.
struct Result {
    Fit fit = Fit::Circles;
    int width = 3;   // positions per combination: 3 for circles, 4 for spheres
    int memory = 0;  // radii remembered per atom: the number of atoms, at most 12

    std::vector<float> localRadius;  // from the sequence neighbours; 0.0 at the ends
    std::vector<float> globalRadius; // the smallest radius through the atom; NORADIUS for none
    std::vector<float> fRatio;       // smallest non-local radius over the local radius
    std::vector<float> globalRatio;  // global over local radius
    std::vector<std::int32_t> globalCombination;   // width positions per atom; zeros for none
    std::vector<float> memoryRadii;                // memory per atom, ascending; 0.0 = empty slot
    std::vector<std::int32_t> memoryCombinations;  // width positions per slot; zeros for an empty one

    float thickness = NORADIUS;  // the smallest global radius
    int thicknessAtom = 0;       // the first atom that has it; 0 when no atom has a radius
    // The histogram of all radii relative to the thickness (bin b from
    // thickness (1 + (b-1)/100) up to thickness (1 + b/100); bin 200 also
    // everything larger); absent when the thickness is not a positive finite number.
    std::optional<Histogram> histogram;
    std::vector<ProblemTriple> problemTriples;  // in sweep order; circles only
    Counts counts;
    EngineNotes engineNotes;

    float memoryRadius(int atom, int slot) const { return memoryRadii[std::size_t(atom - 1) * memory + (slot - 1)]; }
    const std::int32_t* memoryCombination(int atom, int slot) const {
        return &memoryCombinations[(std::size_t(atom - 1) * memory + (slot - 1)) * width];
    }
    const std::int32_t* combinationOf(int atom) const { return &globalCombination[std::size_t(atom - 1) * width]; }
    bool hasThickness() const { return histogram.has_value(); }
};

// The names of the fast engine's kernel sets this machine runs, the fastest first.
std::vector<std::string> kernelSets();

// The fewest atoms an analysis is defined for: every atom must lie in a
// combination that is not consecutive (4 for circles, 5 for spheres).
int fewestAtoms(Fit fit);

// The combinations an analysis of `atoms` atoms visits in one run: the
// triples (circles) or quadruples (spheres), exactly (at most the largest
// 64-bit integer).
std::int64_t combinationsOf(int atoms, Fit fit);

// Coordinates from this magnitude on are not taken by the command line and
// the Python module: a 32-bit float holds them to 0.06 Angstrom or worse, and
// the radii lose their meaning.
inline constexpr double LARGESTCOORDINATE = 1e6;

// The cores this process may run on (its CPU affinity: taskset, a batch
// system's cpuset, mpirun's binding), at least 1.
int usableCores();

// What an analysis of a chain of `atoms` atoms is expected to cost with
// these options on this machine: wall seconds (a rough figure for notices)
// and the bytes of memory it claims at most.
double expectedSeconds(int atoms, Fit fit, const Options& options = Options{});
double expectedMemory(int atoms, Fit fit, const Options& options = Options{});

// Both runs of the analysis as it is defined: the first finds every atom's
// radii and the thickness, the statistics run sorts all radii into the
// histogram relative to it. Throws std::invalid_argument for a chain with
// fewer than fewestAtoms(fit) atoms, Cancelled when the progress callback
// asks to stop, std::bad_alloc when the chain does not fit in memory.
// Coordinates are taken as they are: huge or non-finite ones give radii
// that are not numbers, sorted into the last bin.
Result analyse(const Chain& chain, Fit fit, const Options& options = Options{});

}  // namespace varnholt
