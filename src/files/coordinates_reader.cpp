// The coordinates file reader: header check, atom type, resolution, then the atoms in two passes.
#include "files/channels.hpp"
#include "files/field_input.hpp"
#include "varnholt/coordinates_file.hpp"

namespace varnholt {

namespace {

// The same channel number is used when writing, so failure messages name channel 2 either way.
constexpr int CHANNEL = 2;

[[noreturn]] void conversionFailure(const files::InputFile& file, std::string_view field) {
    files::fail("conversion failure in the " + std::string(field) + " field of line " +
                    std::to_string(file.lineNumber()),
                CHANNEL, file.name());
}

// The line number in the failure message is the line taken just before, because every field is
// read right after its readLine.
std::int32_t integerField(const files::InputFile& file, std::string_view line, int first, int w,
                          std::string_view what) {
    std::optional<std::int32_t> v = files::readI(files::column(line, first, w));
    if (!v) conversionFailure(file, what);
    return *v;
}

float realField(const files::InputFile& file, std::string_view line, int first, int w, int d, std::string_view what) {
    std::optional<float> v = files::readF(files::column(line, first, w), d);
    if (!v) conversionFailure(file, what);
    return *v;
}

}  // namespace

// The result is empty when columns 1 to 35 of the first line do not match the header. A missing
// line or a bad field throws FileError instead. Eight header lines come before the atoms: the
// title, two skipped lines, the atom type, the resolution, and three more skipped lines.
std::optional<Chain> readCoordinatesFile(std::string_view path) {
    files::InputFile file(CHANNEL, path);
    if (files::column(file.readLine(), 1, 35) != COORDINATESHEADER) return std::nullopt;

    Chain chain;
    file.readLine();
    file.readLine();
    // The atom type is read from columns 14 to 16 and padded with one blank to four characters.
    chain.atomType = files::column(file.readLine(), 14, 3) + " ";
    chain.resolution = realField(file, file.readLine(), 18, 4, 0, "resolution");
    for (int skip = 0; skip < 3; ++skip) file.readLine();

    // The first pass counts every line after the eighth, blank ones included. A blank line later
    // reads as an atom of zeros, because empty fields read as 0.
    std::size_t count = 0;
    while (file.tryReadLine()) ++count;

    chain.atoms.resize(count);
    // The second pass starts over and skips the same eight lines, so it walks exactly the counted
    // lines.
    file.rewind();
    for (int skip = 0; skip < 8; ++skip) file.readLine();
    for (Atom& atom : chain.atoms) {
        std::string_view line = file.readLine();
        // The running number and the serial are checked only for conversion; their values are
        // discarded.
        integerField(file, line, 1, 5, "running number");
        atom.coords[0] = realField(file, line, 6, 10, 3, "x");
        atom.coords[1] = realField(file, line, 16, 10, 3, "y");
        atom.coords[2] = realField(file, line, 26, 10, 3, "z");
        atom.residue = integerField(file, line, 36, 9, "residue number");
        integerField(file, line, 45, 6, "atom serial");
        // A line shorter than 51 columns gives a blank code.
        atom.code = files::column(line, 51, 1)[0];
    }
    return chain;
}

}  // namespace varnholt
