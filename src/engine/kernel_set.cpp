// Which kernel set runs: the fastest the machine has, unless one is named.
#include "engine/kernel_set.hpp"

#include <stdexcept>

namespace varnholt::engine {

namespace isa_baseline {
// Every build declares the baseline table; `runnable` pushes it last, so the list is never empty
// and `kernelSet("")` always has a front.
extern const KernelSet kernels;
}
#ifdef VARNHOLT_KERNELS_AVX2
namespace isa_avx2 {
extern const KernelSet kernels;
}
#endif
#ifdef VARNHOLT_KERNELS_AVX512
namespace isa_avx512 {
extern const KernelSet kernels;
}
#endif

namespace {

// The push order sets the ranking: avx512, then avx2, then baseline. Each wider set is added only
// if it was built and the processor reports its x86-64 level.
std::vector<const KernelSet*> runnable() {
    std::vector<const KernelSet*> sets;
#if defined(VARNHOLT_KERNELS_AVX512) || defined(VARNHOLT_KERNELS_AVX2)
    // Fills the processor data that `__builtin_cpu_supports` reads, so it must run before the
    // checks below.
    __builtin_cpu_init();
#endif
#ifdef VARNHOLT_KERNELS_AVX512
    if (__builtin_cpu_supports("x86-64-v4")) sets.push_back(&isa_avx512::kernels);
#endif
#ifdef VARNHOLT_KERNELS_AVX2
    if (__builtin_cpu_supports("x86-64-v3")) sets.push_back(&isa_avx2::kernels);
#endif
    sets.push_back(&isa_baseline::kernels);
    return sets;
}

}  // namespace

const std::vector<const KernelSet*>& kernelSetsOfThisMachine() {
    // A function-local static is initialised once, on the first call, even when several threads
    // make that call together.
    static const std::vector<const KernelSet*> sets = runnable();  // the machine does not change
    return sets;
}

const KernelSet& kernelSet(std::string_view name) {
    const std::vector<const KernelSet*>& sets = kernelSetsOfThisMachine();
    if (name.empty()) return *sets.front();
    std::string there;
    for (const KernelSet* s : sets) {
        if (name == s->name) return *s;
        // Collects the names for the error message, for example "avx2, baseline".
        there += (there.empty() ? "" : ", ") + std::string(s->name);
    }
    throw std::invalid_argument("no kernel set '" + std::string(name) + "' on this machine (there are: " + there + ")");
}

}  // namespace varnholt::engine
