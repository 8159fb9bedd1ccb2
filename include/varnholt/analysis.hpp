// The circle or sphere analysis of one chain: options in, one result out.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "varnholt/chain.hpp"

namespace varnholt {

enum class Fit {
    Circles,  // the circle through every triple of atoms
    Spheres,  // the sphere through every quadruple of atoms
};

// "circles" or "spheres", as reports, tables and messages name an analysis.
const char* name(Fit fit);
// "circle" or "sphere": one of them.
const char* singularName(Fit fit);
// The fit of that name ("circles", "spheres"), or none.
std::optional<Fit> fitNamed(std::string_view name);

enum class Engine {
    Fast,   // threads, vector lanes and proven pruning; the same result, bit for bit
    Plain,  // every combination in order, one at a time: the reference
};

struct Options {
    Engine engine = Engine::Fast;
    // Threads of the fast engine; 0: usableCores(). The worker threads an
    // analysis starts stay, idle, for the next analyses of the process.
    int threads = 0;
    bool pruning = true;  // spheres: skip quadruples proven to change nothing but the last bin's count
    // The fast engine's batch kernels: "" for the fastest set this machine
    // runs, or one by name ("avx512", "avx2", "baseline"; kernelSets() says
    // which there are). Every set gives the same result, bit for bit.
    std::string kernels;
    // Called now and then from the thread that called analyse, with the
    // share of the analysis done (0 to 1, never decreasing). Returning false
    // stops the analysis: analyse then throws Cancelled, soon after.
    std::function<bool(double fraction)> progress;
    // Circles: the first problem triples (in sweep order) that the result
    // keeps; every one is counted. forEachProblemTriple gives them all.
    std::size_t problemTriplesKept = 10000;
    // Refuse coordinates the analysis cannot take (unusableCoordinate) with
    // CoordinateError. Off, they are taken as they are: radii that are not
    // numbers, sorted into the last bin (the dialogue program's own rule for
    // its own files).
    bool checkCoordinates = true;
};

// Thrown by analyse when the progress callback asked it to stop.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("the analysis was stopped") {}
};

inline constexpr int HISTOGRAMBINS = 200;
// The last bin (at index LASTBIN - 1) also holds every larger radius: most
// combinations of any chain fall there.
inline constexpr int LASTBIN = HISTOGRAMBINS;
// The upper edge of bin b (1 to HISTOGRAMBINS) in units of the thickness:
// 1 + b / 100, as the statistics files and the JSON give it.
inline double binUpperEdge(int b) { return 1.0 + b / 100.0; }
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
    std::int64_t problemTriples = 0;  // circles: the problem triples, kept or not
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
    // Circles: the first problem triples in sweep order, as many as
    // Options::problemTriplesKept (counts.problemTriples says how many there are).
    std::vector<ProblemTriple> problemTriples;
    Counts counts;
    EngineNotes engineNotes;

    float memoryRadius(int atom, int slot) const { return memoryRadii[std::size_t(atom - 1) * memory + (slot - 1)]; }
    const std::int32_t* memoryCombination(int atom, int slot) const {
        return &memoryCombinations[(std::size_t(atom - 1) * memory + (slot - 1)) * width];
    }
    // Atom 0 (no atom: thicknessAtom of a result without a thickness) has
    // the combination of zeros.
    const std::int32_t* combinationOf(int atom) const {
        static constexpr std::int32_t NONE[4] = {0, 0, 0, 0};
        return atom < 1 ? NONE : &globalCombination[std::size_t(atom - 1) * width];
    }
    bool hasThickness() const { return histogram.has_value(); }
};

// Every problem triple of the chain's circle analysis, in sweep order, one
// call each, computed again one triple after another in bounded memory (for
// a result that could not keep them all). An exception thrown by `visit`
// ends the visit.
void forEachProblemTriple(const Chain& chain, const std::function<void(const ProblemTriple&)>& visit);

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

// Spheres take only coordinates below this magnitude, at which no
// determinant of the sphere computation can overflow a 32-bit float (then
// the radii come out infinite or not a number). Why 1e4 Angstrom (u = 2^-24):
// - With every |coordinate| below C, a squared distance is below
//   s = 12 C^2 (1 + 3u): three squared differences below (2C)^2, summed in
//   float.
// - The determinant's running product of its first k pivots is, but for its
//   own k roundings, the leading k x k minor of PA + E: the row-permuted
//   matrix and the elimination's backward error, a few u of each row's
//   scale. By Hadamard's inequality a minor is at most the product of its
//   rows' norms, and a row restricted to k columns is no longer than whole:
//   - SQDIST (zero diagonal): rows of three entries below s, norms below
//     sqrt(3) s: every partial product below 9 s^4 (for s >= 1; for s < 1
//     below 9);
//   - Z: four rows of three entries below s and a 1, one row of four 1s:
//     below 2 (3 s^2 + 1)^2, which is 18 s^4 (1 + 1e-9) for s >= 1e5;
//   - COPLANAR: three rows of four coordinates below C and a row of four
//     1s: below 2 (2C)^3 = 16 C^3, far from any limit.
// - With C = 1e4: s < 1.2e9 (1 + 3u), and 18 s^4 < 3.8e37, nine times below
//   the largest float (3.4e38), which covers E and the products' roundings
//   many times over. (The bound would allow C up to 1.3e4; 9999.999 is the
//   PDB format's own limit.) Circles need no such limit below
//   LARGESTCOORDINATE: their largest intermediate, the squared cross
//   product, stays below s^2.
inline constexpr double LARGESTSPHERECOORDINATE = 1e4;

// A coordinate an analysis cannot take: atom index `atom` (from 0), axis
// (0 x, 1 y, 2 z), and why, as the rest of a sentence that begins with the
// coordinate's name ("is not a finite number", "12345.5 is too large ...").
struct CoordinateFault {
    std::size_t atom;
    int axis;
    std::string why;
};

// The first coordinate of the chain that the analysis with this fit cannot
// take: not a finite number, or of a magnitude of LARGESTCOORDINATE or more
// (spheres: LARGESTSPHERECOORDINATE). analyse itself takes any coordinates:
// the dialogue program keeps its own rules for its own files.
std::optional<CoordinateFault> unusableCoordinate(const Chain& chain, Fit fit);

// Thrown by the analyses for such a coordinate (unless
// Options::checkCoordinates is off): "the x coordinate of atom 7 12345.5 is
// too large ...", the atom counted from 1.
class CoordinateError : public std::invalid_argument {
public:
    CoordinateError(const CoordinateFault& fault);
    CoordinateFault fault;
};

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
// fewer than fewestAtoms(fit) atoms, CoordinateError for a coordinate it
// cannot take (see Options::checkCoordinates), Cancelled when the progress
// callback asks to stop, std::bad_alloc when the chain does not fit in
// memory.
Result analyse(const Chain& chain, Fit fit, const Options& options = Options{});

// The analysis of many coordinate sets of one chain, the frames of a
// trajectory: `frames` holds frame after frame the coordinates of the
// chain's atoms in its order (frames.size() / atoms frames); the chain gives
// everything else (residue numbers, codes, atom type, resolution). Result f
// equals analyse() of the chain with frame f's coordinates, bit for bit.
// Small frames (up to some ten million combinations) are shared among the
// threads whole, one thread each; larger ones are analysed one after
// another on all threads. Throws as analyse() does, and
// std::invalid_argument when frames does not hold whole frames.
std::vector<Result> analyseFrames(const Chain& chain, const std::vector<std::array<float, 3>>& frames, Fit fit,
                                  const Options& options = Options{});

}  // namespace varnholt
