// The start-up dialogue: which files to process and what to fit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialogue {

inline constexpr std::string_view SOURCEDIR = "source";

struct Choices {
    std::vector<std::string> FILELIST;  // 12-character entries
    std::int32_t FITOPTION = 0;         // 2: circles and spheres; anything else: circles only
};

// Prints the title and asks both questions; a list of files comes from Source.ini.
Choices runDialogue();

}  // namespace dialogue
