// Fuzzes the coordinates-file reader, and the analyses and reports of what it accepts.
#include <new>
#include <stdexcept>

#include "scratch_file.hpp"
#include "varnholt/analysis.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"
#include "varnholt/reports.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<varnholt::Chain> chain;
    try {
        chain = varnholt::readCoordinatesFile(scratchFile(data, size));
    } catch (const varnholt::FileError&) {
        return 0;
    }
    // Short chains only: every coordinate the reader takes, however odd, goes
    // through both analyses (both engines) and the reports, as the dialogue
    // takes its files (no check of the coordinates).
    if (!chain || chain->atoms.size() < 5 || chain->atoms.size() > 14) return 0;
    for (varnholt::Fit fit : {varnholt::Fit::Circles, varnholt::Fit::Spheres}) {
        varnholt::Options plain;
        plain.engine = varnholt::Engine::Plain;
        plain.checkCoordinates = false;
        const varnholt::Result a = varnholt::analyse(*chain, fit, plain);
        varnholt::Options fast;
        fast.threads = 2;
        fast.checkCoordinates = false;
        const varnholt::Result b = varnholt::analyse(*chain, fit, fast);
        if (a.histogram != b.histogram || a.memoryCombinations != b.memoryCombinations)
            throw std::logic_error("the engines disagree");
        if (a.hasThickness()) {
            const std::string dir = scratchDirectory().string();
            varnholt::writeReports({dir + "/human", dir + "/machine", dir + "/statistics"}, *chain, a);
        }
    }
    return 0;
}
