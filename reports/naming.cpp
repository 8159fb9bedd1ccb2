/*
 * Names the report files of one list entry from where its first "." falls, picks its structure
 * class from the character after that dot, and builds paths under the results folder.
 */
#include "reports/naming.hpp"

#include <cassert>

namespace reports {

int dotPosition(std::string_view entry) {
    std::size_t p = entry.find('.');
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool hasRoomForExtension(std::string_view entry) {
    int dot = dotPosition(entry);
    // For "1abc.pdb" the dot is at position 5 and the entry is 8 long, so 5 + 3 <= 8 holds;
    // "1abc.pd" fails.
    return dot >= 1 && dot + 3 <= static_cast<int>(entry.size());
}

std::string structureClass(std::string_view entry) {
    std::size_t next = static_cast<std::size_t>(dotPosition(entry));  // 0-based index of the character after it
    // With no dot, dotPosition is 0, so the first character of the entry is the one tested.
    return next < entry.size() && entry[next] == 'h' ? "helix" : "whole";
}

void replaceExtension(std::string& entry, std::string_view extension) {
    assert(hasRoomForExtension(entry) && extension.size() == 3);
    entry.replace(static_cast<std::size_t>(dotPosition(entry)), 3, extension);
}

std::string reportPath(std::string_view CLASSTAG, bool human, std::string_view entry) {
    std::string path(RESULTSDIR);
    path += "/";
    path += CLASSTAG;
    path += "/";
    path += human ? HUMANTAG : MACHINETAG;
    path += "/";
    path += entry;
    return path;
}

}  // namespace reports
