// One input file of the dialogue program: read it, run the circle stage and,
// when asked, the sphere stage, each with its two analysis runs, its reports
// and its console lines.
#pragma once
#include <cstdint>
#include <string>

#include "dialogue/engine_settings.hpp"

namespace dialogue {

// `entry` is the 12-character list entry in hand.
void processFile(const std::string& entry, std::int32_t FITOPTION, const EngineSettings& engine);

}  // namespace dialogue
