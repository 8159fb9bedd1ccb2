#include "structure/import.hpp"

#include <cassert>

#include "textio/channels.hpp"
#include "textio/edit_input.hpp"

namespace structure {

namespace {

constexpr int CHANNEL = 2;

[[noreturn]] void conversionFailure(const textio::InputFile& file, std::string_view field) {
    textio::fail("conversion failure in the " + std::string(field) + " field of line " +
                     std::to_string(file.lineNumber()),
                 CHANNEL, file.name());
}

std::int32_t integerField(const textio::InputFile& file, std::string_view line, int first, int w,
                          std::string_view what) {
    // The column starts at 1-based character `first` and is `w` wide; an empty result means the
    // conversion failed.
    std::optional<std::int32_t> v = textio::readI(textio::column(line, first, w));
    if (!v) conversionFailure(file, what);
    return *v;
}

float realField(const textio::InputFile& file, std::string_view line, int first, int w, int d,
                std::string_view what) {
    std::optional<float> v = textio::readF(textio::column(line, first, w), d);
    if (!v) conversionFailure(file, what);
    return *v;
}

}  // namespace

bool IMPORT(std::string_view path, AtomTable& ATOMS, std::string& ATOMTYPE, float& RESOLUTION) {
    assert(ATOMS.empty());
    textio::InputFile file(CHANNEL, path);

    if (textio::column(file.readLine(), 1, 35) != COORDINATESHEADER) {
        textio::Console::get().line("This is not an atom coordinates file");
        return false;
    }
    file.readLine();
    file.readLine();
    // Characters 14 to 16, with a space appended.
    ATOMTYPE = textio::column(file.readLine(), 14, 3) + " ";
    RESOLUTION = realField(file, file.readLine(), 18, 4, 0, "resolution");
    for (int skip = 0; skip < 3; ++skip) file.readLine();

    std::size_t count = 0;
    while (file.tryReadLine()) ++count;

    ATOMS.resize(count);
    file.rewind();
    // 1 header line, 2 skipped, the type and resolution lines, then 3 more skipped: 8 lines in
    // all, the same as the first pass skipped.
    for (int skip = 0; skip < 8; ++skip) file.readLine();
    for (Atom& atom : ATOMS) {
        std::string_view line = file.readLine();
        // Parsed only to reject a malformed line; the value is discarded, as is the atom serial's
        // below.
        integerField(file, line, 1, 5, "running number");
        atom.COORDS[0] = realField(file, line, 6, 10, 3, "x");
        atom.COORDS[1] = realField(file, line, 16, 10, 3, "y");
        atom.COORDS[2] = realField(file, line, 26, 10, 3, "z");
        atom.RESIDUE = integerField(file, line, 36, 9, "residue number");
        integerField(file, line, 45, 6, "atom serial");
        atom.CODE = textio::column(line, 51, 1)[0];
    }
    return true;
}

}  // namespace structure
