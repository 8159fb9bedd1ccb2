// Reading fixed columns of one input line as text, integer (Iw) or real (Fw.d) fields.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnholt::files {

// The w characters starting at column `first` (1-based) of a line that is
// read as if padded with blanks on the right.
std::string column(std::string_view line, int first, int w);

// Iw: blanks ignored, optional sign and digits, all-blank reads 0.
// Empty optional = conversion failure (also on 32-bit overflow).
std::optional<std::int32_t> readI(std::string_view field);
// Fw.d: blanks ignored, optional sign, digits with at most one point,
// optional exponent E or D; without a point the last d digits are decimals.
// The decimal value is rounded once, to float.
std::optional<float> readF(std::string_view field, int d);

}  // namespace varnholt::files
