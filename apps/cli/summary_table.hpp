// The summary table: one row per chain and analysis, tab-separated with one
// header line, so that pandas and R read it without options. Written as the
// rows come, to a temporary file beside it that takes its name at the end.
#pragma once
#include <cstdio>
#include <string>

#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"

namespace cli {

// What a row says about where the chain came from; "NA" where it does not apply.
struct ChainOrigin {
    std::string input, entry, model, chain;
};

// The residue numbers of the thickness combination, joined by `separator`
// ("NA" for a position outside the chain).
std::string thicknessResidues(const varnholt::Chain& chain, const varnholt::Result& result,
                              const std::string& separator);

class SummaryTable {
public:
    // No path: no table. "-": standard output. A table that cannot be
    // created leaves openError() set and takes no rows.
    explicit SummaryTable(const std::string& path);
    int openError() const { return openError_; }
    // 0 when a table can be created at `path`, else the errno of the attempt
    // (which leaves no file behind).
    static int probe(const std::string& path);
    // The one line that says so.
    static std::string cannotWrite(const std::string& path, int error);
    ~SummaryTable();
    SummaryTable(const SummaryTable&) = delete;
    SummaryTable& operator=(const SummaryTable&) = delete;

    // The row of one analysis, with its line end.
    static std::string rowOf(const ChainOrigin& origin, const varnholt::Chain& chain, const varnholt::Result& result,
                             double seconds);
    void add(const std::string& row);
    // Gives the table its name; false (with errno) when it could not be written.
    bool finish();
    // Drops the rows: a table of that name stays as it was.
    void abandon();

private:
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
    int openError_ = 0;
};

}  // namespace cli
