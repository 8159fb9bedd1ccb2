// The summary table's columns and its replacement when whole.
#include "cli/summary_table.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "varnholt/replace_file.hpp"

namespace cli {

namespace {

// Eleven columns, in the order rowOf writes them.
const char* const HEADER =
    "input\tentry\tmodel\tchain\tatoms\tanalysis\tthickness\tthickness_residues\tdegenerate\tskipped_share\tseconds\n";

// The shortest decimal that reads back as the same float.
std::string shortest(float v) {
    char buf[32];
    // to_chars with no format gives the shortest text that reads back as the same float. 32 bytes
    // are enough for any float.
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

}  // namespace

std::string thicknessResidues(const varnholt::Chain& chain, const varnholt::Result& r, const std::string& separator) {
    std::string residues;
    for (int c = 0; c < r.width; ++c) {
        // Positions are 1-based into chain.atoms. There is one for each of the result's width
        // columns.
        const int position = r.combinationOf(r.thicknessAtom)[c];
        // The separator goes before every residue but the first.
        residues += (c ? separator : "") + (position >= 1 && position <= int(chain.atoms.size())
                                                ? std::to_string(chain.atoms[position - 1].residue)
                                                : std::string("NA"));
    }
    return residues;
}

SummaryTable::SummaryTable(const std::string& path) : path_(path) {
    // With no path, file_ stays null: add drops rows and finish returns true.
    if (path.empty()) return;
    if (path == "-") {
        file_ = stdout;
    } else {
        // Rows go to a temporary file, so an existing table at the path is replaced only by
        // finish.
        temporary_ = varnholt::temporaryNameFor(path);
        file_ = std::fopen(temporary_.c_str(), "wb");
        if (!file_) {
            // errno is kept before any other call can change it. No header is written and file_
            // stays null.
            openError_ = errno;
            return;
        }
    }
    // The header is written once, on opening, to stdout as well as to a file.
    std::fputs(HEADER, file_);
}

int SummaryTable::probe(const std::string& path) {
    if (path.empty() || path == "-") return 0;
    // Uses the same temporary name the constructor would use, and removes it again.
    const std::string temporary = varnholt::temporaryNameFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return errno;
    std::fclose(file);
    std::remove(temporary.c_str());
    return 0;
}

std::string SummaryTable::cannotWrite(const std::string& path, int error) {
    return "varnholt: " + path + ": cannot write the summary table (" + std::strerror(error) + ")";
}

// Without a finish the temporary file is removed and the table at the path stays as it was.
// Standard output is never closed.
SummaryTable::~SummaryTable() {
    if (file_ && file_ != stdout) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

std::string SummaryTable::rowOf(const ChainOrigin& origin, const varnholt::Chain& chain, const varnholt::Result& r,
                                double seconds) {
    // Skipped share is skipped over combinations, 0 when there are none: 25 of 1000 gives 0.0250.
    const double combinations = double(r.counts.combinations);
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "%lld\t%.4f\t%.3f\n", static_cast<long long>(r.counts.degenerate),
                  combinations > 0 ? double(r.counts.skipped) / combinations : 0.0, seconds);
    // Fields match the HEADER order. The numbers part carries the line end.
    return origin.input + "\t" + origin.entry + "\t" + origin.model + "\t" + origin.chain + "\t" +
           std::to_string(chain.atoms.size()) + "\t" + varnholt::name(r.fit) +
           "\t" + shortest(r.thickness) + "\t" + thicknessResidues(chain, r, ",") + "\t" + numbers;
}

void SummaryTable::add(const std::string& row) {
    if (!file_) return;
    std::fputs(row.c_str(), file_);
    // Each row is flushed, so a table on stdout grows as the rows come.
    std::fflush(file_);
}

void SummaryTable::abandon() {
    if (file_ && file_ != stdout) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
    // A null file_ makes later add, finish and the destructor do nothing.
    file_ = nullptr;
}

bool SummaryTable::finish() {
    if (!file_) return openError_ == 0;
    // Standard output is only flushed, not closed.
    if (file_ == stdout) return std::fflush(stdout) == 0;
    // fclose reports whether the buffered rows reached the file.
    const bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    // The rename gives the table its name. On any failure the temporary file is removed, and file_
    // is already null for the destructor.
    if (!written || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        std::remove(temporary_.c_str());
        return false;
    }
    return true;
}

}  // namespace cli
