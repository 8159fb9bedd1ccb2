// The coordinates file reader: header values, atoms, refusal and faults.
#include <gtest/gtest.h>


#include "test_files.hpp"
#include "varnholt/coordinates_file.hpp"
#include "varnholt/file_error.hpp"

namespace {

const std::string HEADER =
    "Atom cartesian coordinates from PDB 1ABC chain A\n"
    "a title\n"
    "a source note\n"
    "Atom type  : CA \n"
    "Resolution [A] : 2.10\n"
    "Number of atoms : 2\n"
    "  No         X         Y         Z  Residue SerialC\n"
    "---------------------------------------------------\n";

// The static counter gives every call in the test process its own file name (import_1, import_2,
// ...), so no test overwrites a file that another one wrote.
std::string write(const std::string& bytes) {
    static int n = 0;
    return testfiles::write("import_" + std::to_string(++n), bytes);
}

struct Read {
    bool accepted;
    std::vector<varnholt::Atom> atoms;
    std::string type = "????";
    float resolution = -1.0f;
};

// A refused file comes back as an empty optional; the comma expression copies atoms, type and
// resolution together, and only when the file was accepted.
Read import(const std::string& bytes) {
    Read r;
    std::optional<varnholt::Chain> chain = varnholt::readCoordinatesFile(write(bytes));
    r.accepted = chain.has_value();
    if (chain) r.atoms = chain->atoms, r.type = chain->atomType, r.resolution = chain->resolution;
    return r;
}

}  // namespace

TEST(Import, ReadsHeaderValuesAndAtoms) {
    // The three atom lines cover a CRLF ending, an x field "12345" with no point that reads as
    // 12.345, a y field whose point sits off its usual column, and a line cut off after the
    // residue, whose code then reads as a blank.
    Read r = import(HEADER +
                    "    1    -8.608     3.135    -1.618        1     2N\r\n"
                    "    2     12345  -4.923      -2.452       17    18L\n"
                    "    3     1.000     2.000     3.000       -5\n");
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.type, "CA  ");
    EXPECT_EQ(r.resolution, 2.1f);
    ASSERT_EQ(r.atoms.size(), 3u);
    EXPECT_EQ(r.atoms[0].coords, (std::array<float, 3>{-8.608f, 3.135f, -1.618f}));
    EXPECT_EQ(r.atoms[0].code, 'N');
    EXPECT_EQ(r.atoms[1].coords[0], 12.345f);  // implied decimals
    EXPECT_EQ(r.atoms[1].coords[1], -4.923f);  // point anywhere in the field
    EXPECT_EQ(r.atoms[1].residue, 17);
    EXPECT_EQ(r.atoms[2].residue, -5);  // line ends after column 44
    EXPECT_EQ(r.atoms[2].code, ' ');
}

TEST(Import, HeaderDecidesAcceptance) {
    // rest starts at the first newline, so it keeps that newline and the seven lines after it;
    // only the first line changes between the cases.
    std::string rest = HEADER.substr(HEADER.find('\n'));
    EXPECT_TRUE(import("Atom cartesian coordinates from PDB" + rest).accepted);
    // A lowercase first letter and a prefix cut to "PD" are both refused, while a bare prefix with
    // nothing after it is accepted.
    for (const std::string& first : {std::string("atom cartesian coordinates from PDB 1ABC"),
                                     std::string("Atom cartesian coordinates from PD")}) {
        Read r = import(first + rest);
        EXPECT_FALSE(r.accepted) << first;
        EXPECT_TRUE(r.atoms.empty());
        EXPECT_EQ(r.type, "????");
    }
}

TEST(Import, LineCountsDecideTheTable) {
    EXPECT_EQ(import(HEADER).atoms.size(), 0u);
    // One atom line plus one empty line gives two atoms even though the header says 2 only by
    // chance; the empty line reads as zeros.
    Read trailing = import(HEADER + "    1     1.000     2.000     3.000        1     2G\n\n");
    ASSERT_EQ(trailing.atoms.size(), 2u);  // the blank line is an atom at the origin
    EXPECT_EQ(trailing.atoms[1].coords, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(trailing.atoms[1].residue, 0);
    // Replaces "CA \n" with "CA\n"; the type still comes back padded to four characters.
    Read twoLetters = import(HEADER.substr(0, HEADER.find("CA ")) + "CA\n" +
                             HEADER.substr(HEADER.find("Resolution")));
    EXPECT_EQ(twoLetters.type, "CA  ");
}

TEST(Import, FaultsStopWithTheFileAndLine) {
    // Swaps the temporary path in the message for "F", so the expected text does not depend on
    // where the test files are written.
    auto message = [](const std::string& bytes) {
        std::string path = write(bytes);
        try {
            varnholt::readCoordinatesFile(path);
        } catch (const varnholt::FileError& e) {
            std::string m = e.what();
            std::size_t at = m.find(path);
            return at == std::string::npos ? m : m.substr(0, at) + "F" + m.substr(at + path.size());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message(HEADER + "    1     1.000     2.000     3.000        1     2G\nEND\n"),
              "conversion failure in the running number field of line 10: channel 2 (file F)");
    EXPECT_EQ(message(HEADER + "    1     1.0x0     2.000     3.000        1     2G\n"),
              "conversion failure in the x field of line 9: channel 2 (file F)");
    // The first 60 bytes end partway through the third header line, and the end of file is
    // reported without a line number.
    EXPECT_EQ(message(HEADER.substr(0, 60)), "end of file during read: channel 2 (file F)");
    EXPECT_EQ(message(HEADER.substr(0, HEADER.find("Number"))), "end of file during read: channel 2 (file F)");
}
