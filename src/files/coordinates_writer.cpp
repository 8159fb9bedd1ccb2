// Writing a chain as a coordinates file, and what its fixed fields make of a value.
#include <cmath>
#include <stdexcept>

#include "files/channels.hpp"
#include "files/field_input.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/text_fields.hpp"

namespace varnholt {

namespace {

constexpr int CHANNEL = 2;

// Any '*' in the formatted text counts as a field that did not fit.
bool fits(const std::string& field) { return field.find('*') == std::string::npos; }

}  // namespace

// Any exception while opening, such as a missing file or a directory, gives false. An empty file
// has no first line, so it also gives false.
bool isCoordinatesFile(const std::string& path) {
    try {
        files::InputFile file(CHANNEL, path);
        std::optional<std::string_view> first = file.tryReadLine();
        return first && files::column(*first, 1, 35) == COORDINATESHEADER;
    } catch (const std::exception&) {
        return false;
    }
}

// Passes the value through the 10-column, 3-decimal text and back through readF. The result is the
// float a written and reread file would hold, or nothing when the value is not finite or does not
// fit.
std::optional<float> throughCoordinateField(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::string field = formatF(value, 10, 3);
    if (!fits(field)) return std::nullopt;
    return files::readF(field, 3);
}

// Two decimals are tried first, then one, then none, and the first text that fits 4 columns wins.
// For example, 12.5 needs five characters as 12.50, so it is tried with one decimal. A value that
// is not finite, or fits none of them, falls to "0.00".
std::string resolutionField(double value) {
    for (int decimals : {2, 1, 0}) {
        std::string field = formatF(value, 4, decimals);
        if (fits(field) && std::isfinite(value)) return field;
    }
    return "0.00";  // none that fits: no resolution
}

// The text always has a decimal point, so d = 0 implies no decimals, and an unreadable field reads
// 0.
float throughResolutionField(double value) { return files::readF(resolutionField(value), 0).value_or(0.0f); }

namespace {

// The file's lines, without their line ends.
std::vector<std::string> coordinatesFileLines(const Chain& chain, const CoordinatesFileHeader& header) {
    const std::size_t n = chain.atoms.size();
    // The running number has 5 columns, so 99999 atoms is the most it can count.
    if (n > 99999) throw std::invalid_argument("more atoms than the 5-column running number of a coordinates file counts");
    std::vector<std::string> atoms;
    for (std::size_t a = 0; a < n; ++a) {
        const Atom& atom = chain.atoms[a];
        Record line;
        // Running numbers start at 1.
        line.i(std::int64_t(a + 1), 5);
        for (int m = 0; m < 3; ++m) {
            const std::string field = formatF(atom.coords[m], 10, 3);
            // A coordinate that does not fit throws instead of writing stars. All lines are built
            // before any file is opened, so nothing on disk is touched.
            if (!fits(field) || !std::isfinite(atom.coords[m]))
                throw std::invalid_argument("a coordinate of residue " + std::to_string(atom.residue) +
                                            " does not fit the 10 columns of a coordinates file");
            line.text(field);
        }
        const std::string residue = formatI(atom.residue, 9);
        if (!fits(residue))
            throw std::invalid_argument("residue number " + std::to_string(atom.residue) +
                                        " does not fit the 9 columns of a coordinates file");
        line.text(residue);
        // A serial missing from the header list, or too wide for 6 columns, becomes six blanks
        // rather than a failure.
        const std::string serial = a < header.serials.size() ? formatI(header.serials[a], 6) : std::string(6, ' ');
        line.text(fits(serial) ? serial : std::string(6, ' ')).text(std::string(1, atom.code));
        atoms.push_back(line.str());
    }

    // These eight lines are the eight the reader skips or reads. "Atom type  : " is 13 characters,
    // so the type lands in columns 14 to 16. "Resolution [A] : " is 17 characters, so the value
    // lands in columns 18 to 21, where the reader looks for it.
    std::vector<std::string> lines{std::string(COORDINATESHEADER) + " " + header.entry + " chain " + header.chainId,
                                   header.title,
                                   header.source,
                                   "Atom type  : " + chain.atomType.substr(0, 3),
                                   "Resolution [A] : " + resolutionField(chain.resolution),
                                   "Number of atoms : " + std::to_string(n),
                                   "  No         X         Y         Z  Residue SerialC",
                                   std::string(51, '-')};
    lines.insert(lines.end(), atoms.begin(), atoms.end());
    return lines;
}

}  // namespace

// The lines are built in full before the file opens, so a chain that does not fit throws without
// leaving a temporary file. If a write throws, the OutputFile destructor removes the temporary and
// the old file stays.
void writeCoordinatesFile(const std::string& path, const Chain& chain, const CoordinatesFileHeader& header) {
    const std::vector<std::string> lines = coordinatesFileLines(chain, header);
    files::OutputFile file(CHANNEL, path);
    for (const std::string& line : lines) file.line(line);
    file.close();
}

std::string coordinatesFileText(const Chain& chain, const CoordinatesFileHeader& header) {
    std::string text;
    // This is the same text that writeCoordinatesFile writes, held in memory with CR LF line ends.
    for (const std::string& line : coordinatesFileLines(chain, header)) text += line + "\r\n";
    return text;
}

}  // namespace varnholt
