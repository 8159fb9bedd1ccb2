// The reports of one analysis: where they go (named from a list entry) and how they are written.
#pragma once
#include <string>
#include <string_view>

#include "varnholt/analysis.hpp"
#include "varnholt/chain.hpp"
#include "varnholt/replace_file.hpp"

namespace varnholt {

inline constexpr std::string_view RESULTSDIR = "results";
inline constexpr std::string_view HUMANTAG = "human";
inline constexpr std::string_view MACHINETAG = "machine";

// 1-based position of the first "." in the entry, 0 when there is none.
int dotPosition(std::string_view entry);
// The entry can be named only when its first "." leaves three characters
// after it inside the entry (a list entry is 12 characters, blank-filled).
bool hasRoomForExtension(std::string_view entry);
// "helix" when the character after the first "." is a lower-case h, else "whole".
std::string structureClass(std::string_view entry);
// Overwrites the three characters after the first "." with the extension.
void replaceExtension(std::string& entry, std::string_view extension);

struct ReportPaths {
    std::string human, machine, statistics;
};

// RESULTSDIR/CLASS/human/NAME and RESULTSDIR/CLASS/machine/NAME for the
// report (extension "cir" or "sph") and the statistics file ("cdt" or
// "sdt"), NAME being the entry with its extension replaced and its trailing
// blanks dropped. The entry must have room for an extension.
ReportPaths reportPaths(std::string_view entry, Fit fit, std::string_view classTag,
                        std::string_view resultsDir = RESULTSDIR);
// The same for a name without extension: NAME.cir and NAME.cdt, or NAME.sph and NAME.sdt.
ReportPaths reportPathsForName(std::string_view name, Fit fit, std::string_view classTag,
                               std::string_view resultsDir = RESULTSDIR);

// Writes the human report, the machine report and the statistics file of a
// result that has a thickness, replacing files of the same names: the three
// take their names together once all are whole. The directories must exist.
// Throws FileError (channels 3, 4 and 5) when a file cannot be opened or
// written; then the files of those names stay as they were.
void writeReports(const ReportPaths& paths, const Chain& chain, const Result& result);
// The same into `set`, whose commit() gives them their names with the set's
// other files (JSON, annotated structure).
void writeReports(const ReportPaths& paths, const Chain& chain, const Result& result, FileSet& set);

// The console verdict: " -> This protein has a thickness of circularily 3.800 Angstroem."
std::string verdictLine(const Result& result);

}  // namespace varnholt
