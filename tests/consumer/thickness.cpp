// A program outside the tree that uses the installed library: the sphere
// thickness of a coordinates file, or of one chain of a structure file
// (FILE CHAIN, when built with varnholt::structures), as the shortest decimal.
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <varnholt/analysis.hpp>
#include <varnholt/coordinates_file.hpp>
#ifdef WITH_STRUCTURES
#include <varnholt/structure_file.hpp>
#endif

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s COORDINATES_FILE | STRUCTURE_FILE CHAIN\n", argv[0]);
        return 2;
    }
    try {
        varnholt::Chain chain;
        if (argc == 2) {
            const std::optional<varnholt::Chain> read = varnholt::readCoordinatesFile(argv[1]);
            if (!read) throw std::runtime_error("not a coordinates file");
            chain = *read;
        } else {
#ifdef WITH_STRUCTURES
            chain = varnholt::StructureFile(argv[1]).chain(1, argv[2]).chain;
#else
            throw std::runtime_error("built without structure files");
#endif
        }
        const varnholt::Result result = varnholt::analyse(chain, varnholt::Fit::Spheres);
        char text[32];
        *std::to_chars(text, text + sizeof text - 1, result.thickness).ptr = '\0';
        std::printf("%s\n", text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
