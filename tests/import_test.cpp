/*
 * Tests structure::IMPORT on coordinate files built from a fixed eight-line header and
 * fixed-column atom lines. write puts each byte string in a fresh temporary file. import runs
 * IMPORT with console output gathered into a string, so the rejection notice can be compared. The
 * tests check acceptance by the first header line, the atom type padded to four characters, the
 * resolution, the fields of each atom line, and the IoFailure text naming the field, line, channel
 * and file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "structure/import.hpp"
#include "textio/channels.hpp"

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

// The per-process counter gives each call its own path. The file is written in binary mode so
// "\r\n" bytes reach IMPORT as given. The temporary ofstream is closed at the end of its
// statement, before the path is returned.
std::string write(const std::string& bytes) {
    static int n = 0;
    // Tests run as parallel processes: the process id keeps their files apart.
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("varnholt_import_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

struct Read {
    bool accepted;
    structure::AtomTable atoms;
    std::string type = "????";
    float resolution = -1.0f;
    std::string console;
};

Read import(const std::string& bytes) {
    Read r;
    // Console output goes into r.console only around the IMPORT call.
    textio::Console::get().redirect(&r.console, nullptr);
    r.accepted = structure::IMPORT(write(bytes), r.atoms, r.type, r.resolution);
    textio::Console::get().redirect(nullptr, nullptr);
    return r;
}

}  // namespace

TEST(Import, ReadsHeaderValuesAndAtoms) {
    // The first line ends in "\r\n" and still parses. The second has no point in its x field, so
    // implied decimals give 12.345. The third stops after the residue column, so its code reads as
    // a blank.
    Read r = import(HEADER +
                    "    1    -8.608     3.135    -1.618        1     2N\r\n"
                    "    2     12345  -4.923      -2.452       17    18L\n"
                    "    3     1.000     2.000     3.000       -5\n");
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.type, "CA  ");
    EXPECT_EQ(r.resolution, 2.1f);
    ASSERT_EQ(r.atoms.size(), 3u);
    EXPECT_EQ(r.atoms[0].COORDS, (std::array<float, 3>{-8.608f, 3.135f, -1.618f}));
    EXPECT_EQ(r.atoms[0].CODE, 'N');
    EXPECT_EQ(r.atoms[1].COORDS[0], 12.345f);  // implied decimals
    EXPECT_EQ(r.atoms[1].COORDS[1], -4.923f);  // point anywhere in the field
    EXPECT_EQ(r.atoms[1].RESIDUE, 17);
    EXPECT_EQ(r.atoms[2].RESIDUE, -5);  // line ends after column 44
    EXPECT_EQ(r.atoms[2].CODE, ' ');
    EXPECT_EQ(r.console, "");
}

TEST(Import, HeaderDecidesAcceptance) {
    // rest begins at the first newline, so only the first header line is swapped. The bare prefix
    // is accepted, while a lowercase start or a cut-short "PD" is rejected.
    std::string rest = HEADER.substr(HEADER.find('\n'));
    EXPECT_TRUE(import("Atom cartesian coordinates from PDB" + rest).accepted);
    for (const std::string& first : {std::string("atom cartesian coordinates from PDB 1ABC"),
                                     std::string("Atom cartesian coordinates from PD")}) {
        Read r = import(first + rest);
        EXPECT_FALSE(r.accepted) << first;
        EXPECT_TRUE(r.atoms.empty());
        EXPECT_EQ(r.type, "????");
        EXPECT_EQ(r.console, "This is not an atom coordinates file\r\n");
    }
}

TEST(Import, LineCountsDecideTheTable) {
    EXPECT_EQ(import(HEADER).atoms.size(), 0u);
    Read trailing = import(HEADER + "    1     1.000     2.000     3.000        1     2G\n\n");
    ASSERT_EQ(trailing.atoms.size(), 2u);  // the blank line is an atom at the origin
    EXPECT_EQ(trailing.atoms[1].COORDS, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(trailing.atoms[1].RESIDUE, 0);
    // The type line is cut to "CA" with no trailing blank and still comes back padded as "CA  ".
    Read twoLetters = import(HEADER.substr(0, HEADER.find("CA ")) + "CA\n" +
                             HEADER.substr(HEADER.find("Resolution")));
    EXPECT_EQ(twoLetters.type, "CA  ");
}

TEST(Import, FaultsStopWithTheFileAndLine) {
    // The temporary path in the message is replaced by "F", so the expected texts stay fixed.
    auto message = [](const std::string& bytes) {
        std::string path = write(bytes);
        try {
            structure::AtomTable atoms;
            std::string type;
            float res;
            structure::IMPORT(path, atoms, type, res);
        } catch (const textio::IoFailure& e) {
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
    // Files ending inside the header, part way through a line or before the atom count, give an
    // end-of-file failure.
    EXPECT_EQ(message(HEADER.substr(0, 60)), "end of file during read: channel 2 (file F)");
    EXPECT_EQ(message(HEADER.substr(0, HEADER.find("Number"))), "end of file during read: channel 2 (file F)");
}
