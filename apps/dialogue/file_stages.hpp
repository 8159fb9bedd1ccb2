// One input file of the dialogue program: read it, run the circle stage and,
// when asked, the sphere stage, each with its two analysis runs, its reports
// and its console lines.
#pragma once
#include <cstdint>
#include <string>

#include "common/engine_settings.hpp"

namespace dialogue {

// A chain whose analysis cannot fit in memory: the run stops, saying why.
struct NotEnoughMemory {
    std::string why;
};

// `entry` is the 12-character list entry in hand.
void processFile(const std::string& entry, std::int32_t FITOPTION, const common::EngineSettings& engine);

}  // namespace dialogue
