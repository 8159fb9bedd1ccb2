// Report names from a list entry: the structure class and the replaced extension.
#include <cassert>

#include "files/channels.hpp"
#include "varnholt/reports.hpp"

namespace varnholt {

// Returns the 1-based position of the first dot, or 0 when there is none. For example, "1abc.h01"
// gives 5.
int dotPosition(std::string_view entry) {
    std::size_t p = entry.find('.');
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool hasRoomForExtension(std::string_view entry) {
    int dot = dotPosition(entry);
    // Three characters must follow the dot. With dot as a 1-based position, their 0-based indexes
    // run from dot to dot + 2. So "ab.xyz" (dot 3, size 6) passes, and "ab.xy" does not.
    return dot >= 1 && dot + 3 <= static_cast<int>(entry.size());
}

std::string structureClass(std::string_view entry) {
    std::size_t next = static_cast<std::size_t>(dotPosition(entry));  // 0-based index of the character after it
    // The character right after the first dot decides the class. With no dot, dotPosition is 0, so
    // the first character is tested instead, and "hxyz" counts as helix.
    return next < entry.size() && entry[next] == 'h' ? "helix" : "whole";
}

void replaceExtension(std::string& entry, std::string_view extension) {
    assert(hasRoomForExtension(entry) && extension.size() == 3);
    // Only the three characters after the first dot are overwritten, and the rest of the entry
    // stays. For example, "1abc.h01  " with "cir" becomes "1abc.cir  ".
    entry.replace(static_cast<std::size_t>(dotPosition(entry)), 3, extension);
}

namespace {

std::string reportPath(std::string_view resultsDir, std::string_view classTag, std::string_view tag,
                       std::string_view fileName) {
    return std::string(resultsDir) + "/" + std::string(classTag) + "/" + std::string(tag) + "/" +
           std::string(fileName);
}

std::string withExtension(std::string entry, std::string_view extension) {
    replaceExtension(entry, extension);
    // Trailing blanks of a padded entry are dropped after the replacement.
    return files::trimmedName(entry);
}

}  // namespace

// The human and machine reports share one file name (cir or sph) under different tag folders. The
// data file (cdt or sdt) goes under the machine tag.
ReportPaths reportPaths(std::string_view entry, Fit fit, std::string_view classTag, std::string_view resultsDir) {
    const bool circles = fit == Fit::Circles;
    const std::string report = withExtension(std::string(entry), circles ? "cir" : "sph");
    return {reportPath(resultsDir, classTag, HUMANTAG, report), reportPath(resultsDir, classTag, MACHINETAG, report),
            reportPath(resultsDir, classTag, MACHINETAG, withExtension(std::string(entry), circles ? "cdt" : "sdt"))};
}

ReportPaths reportPathsForName(std::string_view name, Fit fit, std::string_view classTag,
                               std::string_view resultsDir) {
    const bool circles = fit == Fit::Circles;
    // Here the extension is appended to a bare name rather than replacing three characters of a
    // list entry.
    const std::string report = std::string(name) + (circles ? ".cir" : ".sph");
    return {reportPath(resultsDir, classTag, HUMANTAG, report), reportPath(resultsDir, classTag, MACHINETAG, report),
            reportPath(resultsDir, classTag, MACHINETAG, std::string(name) + (circles ? ".cdt" : ".sdt"))};
}

}  // namespace varnholt
