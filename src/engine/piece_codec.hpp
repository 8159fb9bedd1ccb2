// The pieces of a sweep as bytes, to be sent from one process to another and
// merged there exactly as pieces of one process are.
#pragma once
#include <string>
#include <string_view>

#include "engine/sweep_pieces.hpp"

namespace varnholt::engine {

std::string encodePiece(const CirclePiece& piece);
std::string encodePiece(const SpherePiece& piece);

// Throws std::invalid_argument when the bytes are not a piece of that kind
// for a chain of n atoms with that memory.
CirclePiece decodeCirclePiece(std::string_view bytes, int n, int memory);
SpherePiece decodeSpherePiece(std::string_view bytes, int n, int memory);

}  // namespace varnholt::engine
