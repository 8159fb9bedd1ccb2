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

bool fits(const std::string& field) { return field.find('*') == std::string::npos; }

}  // namespace

bool isCoordinatesFile(const std::string& path) {
    try {
        files::InputFile file(CHANNEL, path);
        std::optional<std::string_view> first = file.tryReadLine();
        return first && files::column(*first, 1, 35) == COORDINATESHEADER;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<float> throughCoordinateField(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::string field = formatF(value, 10, 3);
    if (!fits(field)) return std::nullopt;
    return files::readF(field, 3);
}

std::string resolutionField(double value) {
    for (int decimals : {2, 1, 0}) {
        std::string field = formatF(value, 4, decimals);
        if (fits(field) && std::isfinite(value)) return field;
    }
    return "0.00";  // none that fits: no resolution
}

float throughResolutionField(double value) { return files::readF(resolutionField(value), 0).value_or(0.0f); }

void writeCoordinatesFile(const std::string& path, const Chain& chain, const CoordinatesFileHeader& header) {
    const std::size_t n = chain.atoms.size();
    if (n > 99999) throw std::invalid_argument("more atoms than the 5-column running number of a coordinates file counts");
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < n; ++a) {
        const Atom& atom = chain.atoms[a];
        Record line;
        line.i(std::int64_t(a + 1), 5);
        for (int m = 0; m < 3; ++m) {
            const std::string field = formatF(atom.coords[m], 10, 3);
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
        const std::string serial = a < header.serials.size() ? formatI(header.serials[a], 6) : std::string(6, ' ');
        line.text(fits(serial) ? serial : std::string(6, ' ')).text(std::string(1, atom.code));
        lines.push_back(line.str());
    }

    files::OutputFile file(CHANNEL, path);
    file.line(std::string(COORDINATESHEADER) + " " + header.entry + " chain " + header.chainId);
    file.line(header.title);
    file.line(header.source);
    file.line("Atom type  : " + chain.atomType.substr(0, 3));
    file.line("Resolution [A] : " + resolutionField(chain.resolution));
    file.line("Number of atoms : " + std::to_string(n));
    file.line("  No         X         Y         Z  Residue SerialC");
    file.line(std::string(51, '-'));
    for (const std::string& line : lines) file.line(line);
    file.close();
}

}  // namespace varnholt
