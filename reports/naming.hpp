// Where the reports of one list entry go: the structure class from the
// character after the first ".", and report names made by overwriting the
// three characters after that "." in the entry itself.
#pragma once
#include <string>
#include <string_view>

namespace reports {

inline constexpr std::string_view RESULTSDIR = "results";
inline constexpr std::string_view HUMANTAG = "human";
inline constexpr std::string_view MACHINETAG = "machine";

// 1-based position of the first "." in the entry, 0 when there is none.
int dotPosition(std::string_view entry);
// The entry can be named only when its first "." leaves three characters
// after it inside the 12-character entry (positions 1 to 9).
bool hasRoomForExtension(std::string_view entry);
// "helix" when the character after the first "." is a lower-case h, else "whole".
std::string structureClass(std::string_view entry);
// Overwrites the three characters after the first "." with the extension.
void replaceExtension(std::string& entry, std::string_view extension);
// results/CLASS/human/ENTRY or results/CLASS/machine/ENTRY (entry untrimmed).
std::string reportPath(std::string_view CLASSTAG, bool human, std::string_view entry);

}  // namespace reports
