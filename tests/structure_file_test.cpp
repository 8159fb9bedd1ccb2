// The structure reader on what real and broken files hold: content told
// apart whatever the name, and inputs that once upset the parser it uses.
#include <gtest/gtest.h>
#include <zlib.h>

#include "test_files.hpp"
#include "varnholt/structure_file.hpp"

namespace {

std::string atomLine(int serial, const char* name, int residue, double x) {
    char line[100];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s GLY A%4d    %8.3f%8.3f%8.3f  1.00 10.00           C\n", serial,
                  name, residue, x, 1.5 * (residue % 2), 0.7 * (residue % 3));
    return line;
}

std::string fivePdb() {
    std::string s = "HEADER    TEST\n";
    for (int k = 1; k <= 5; ++k) s += atomLine(k, "CA", k, 3.8 * k);
    return s + "END\n";
}

// A record, then the five atoms.
std::string withFive(std::string record) {
    record += fivePdb();
    return record;
}

std::string write(const std::string& name, const std::string& bytes) {
    return testfiles::write("structure_" + name, bytes);
}

std::string gzipped(const std::string& bytes) {
    uLongf size = compressBound(bytes.size()) + 32;
    std::string out(size, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // a gzip stream
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

TEST(StructureFile, ReadsByContentWhateverTheName) {
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"plain.pdb", fivePdb()}, {"zipped.pdb.gz", gzipped(fivePdb())}, {"zipped-but-named.cif", gzipped(fivePdb())}}) {
        const varnholt::StructureFile file(write(name, bytes));
        ASSERT_EQ(file.proteinChains(1), std::vector<std::string>{"A"}) << name;
        EXPECT_EQ(file.chain(1, "A").chain.atoms.size(), 5u) << name;
    }
}

// Found by fuzzing: each once read past a line, shifted a negative value or
// stopped the reader; now each reads or fails with a message.
TEST(StructureFile, InputsThatOnceUpsetTheParser) {
    struct Case {
        std::string name, bytes;
        int atoms;  // -1: refused with a StructureError
    } cases[] = {
        // A LINK record cut short after column 74: its distance was read past the line.
        {"short-link.pdb", withFive("LINK         O   GLY A   1                 CA  GLY A   2     1555   1555  2.\n"), 5},
        // A number too large for an int in the ten columns of a DBREF2 record.
        {"dbref2.pdb", withFive("DBREF2 1ABC A     P12345                           99999999999  9999999999\n"), 5},
        // A byte beyond ASCII where a record name is read.
        {"high-byte.pdb", withFive("\x8b\x81XM\n"), 5},
        // A NUL byte inside an atom record.
        {"nul.pdb", [] {
             std::string s = fivePdb();
             s[40] = '\0';
             return s;
         }(), 5},
        {"binary.cif", std::string("\x1f\x8b\x08\x00\x00\x00\x00", 7), -1},
        {"nothing.pdb", "REMARK nothing here\n", -1},
    };
    for (const Case& c : cases) {
        try {
            const varnholt::StructureFile file(write(c.name, c.bytes));
            const std::vector<std::string> chains = file.proteinChains(1);
            ASSERT_EQ(chains.size(), 1u) << c.name;
            EXPECT_EQ(int(file.chain(1, chains[0]).chain.atoms.size()), c.atoms) << c.name;
        } catch (const varnholt::StructureError& e) {
            EXPECT_EQ(c.atoms, -1) << c.name << ": " << e.what();
        }
    }
}

// gzip data is read whole or refused: a truncated file, a corrupt member and
// bytes after the last member each fail naming the fault (zlib's own reader
// took the first for a shorter file and skipped the last); several members,
// as bgzip writes them with an empty one at the end, read as one file.
TEST(StructureFile, GzipIsReadWholeOrRefused) {
    const std::string pdb = fivePdb(), whole = gzipped(pdb);
    const std::size_t half = pdb.size() / 2;
    std::string badCheck = whole;
    badCheck[badCheck.size() - 6] ^= 0x55;  // the CRC-32 in the trailer
    struct Case {
        std::string name, bytes, fault;  // fault: "" reads the five atoms
    } cases[] = {
        {"members.pdb.gz", gzipped(pdb.substr(0, half)) + gzipped(pdb.substr(half)) + gzipped(""), ""},
        {"truncated.pdb.gz", whole.substr(0, whole.size() - 12), "the file is truncated"},
        {"cut-in-header.pdb.gz", whole.substr(0, 7), "the file is truncated"},
        {"second-truncated.pdb.gz", whole + gzipped(pdb).substr(0, 20), "ends inside member 2"},
        {"bad-check.pdb.gz", badCheck, "incorrect data check"},
        {"trailing.pdb.gz", whole + "junk\n", "5 bytes after the gzip data"},
    };
    for (const Case& c : cases) {
        try {
            const varnholt::StructureFile file(write(c.name, c.bytes));
            EXPECT_EQ(c.fault, "") << c.name;
            EXPECT_EQ(file.chain(1, "A").chain.atoms.size(), 5u) << c.name;
        } catch (const varnholt::StructureError& e) {
            EXPECT_NE(c.fault, "") << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// mmCIF residue numbers wider than the reports' nine columns are refused
// naming the atom: read into 32-bit integers, 10^12 came out as -727379968.
TEST(StructureFile, ResidueNumbersTheReportsCannotHoldAreRefused) {
    auto mmcif = [](const std::string& fifth) {
        std::string s = "data_TEST\nloop_\n";
        for (const char* tag : {"group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
                                "label_asym_id", "label_seq_id", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
                                "B_iso_or_equiv", "auth_seq_id", "auth_asym_id", "pdbx_PDB_model_num"})
            s += std::string("_atom_site.") + tag + "\n";
        for (int k = 1; k <= 5; ++k)
            s += "ATOM " + std::to_string(k) + " C CA . GLY A " + std::to_string(k) + " " + std::to_string(3.8 * k) +
                 " " + std::to_string(k % 2) + " 0.5 1 10 " + (k == 5 ? fifth : std::to_string(k)) + " A 1\n";
        return s;
    };
    struct Case {
        std::string number, fault;  // fault: "" reads the five atoms
    } cases[] = {
        {"999999999", ""},
        {"-99999999", ""},
        {"0001000000000", "atom 5: residue number 0001000000000 (auth_seq_id) does not fit the 9 columns"},
        {"1000000000000", "atom 5: residue number 1000000000000 (auth_seq_id) does not fit the 9 columns"},
        {"-100000000", "atom 5: residue number -100000000 (auth_seq_id)"},
    };
    for (const Case& c : cases) {
        try {
            const varnholt::StructureFile file(write("residues.cif", mmcif(c.number)));
            EXPECT_EQ(c.fault, "") << c.number;
            EXPECT_EQ(file.chain(1, "A").chain.atoms.back().residue, std::stoi(c.number)) << c.number;
        } catch (const varnholt::StructureError& e) {
            EXPECT_NE(c.fault, "") << c.number << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.fault, 0), 0u) << e.what();
        }
    }
}
