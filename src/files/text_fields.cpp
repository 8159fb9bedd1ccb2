// The output fields, character by character.
#include "varnholt/text_fields.hpp"

#include <cmath>
#include <cstdio>

namespace varnholt {

namespace {
std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

std::string rightAligned(const std::string& body, int w) {
    if (static_cast<int>(body.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}
}  // namespace

std::string formatA(std::string_view text, int w) {
    if (static_cast<int>(text.size()) >= w) return std::string(text.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

std::string formatI(std::int64_t value, int w) {
    return rightAligned(std::to_string(value), w);
}

std::string formatF(double value, int w, int d) {
    if (std::isnan(value)) return rightAligned("NaN", w);
    if (std::isinf(value)) return rightAligned(value < 0 ? "-Infinity" : "Infinity", w);

    // printf rounds the exact binary value to d decimals.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(value));
    std::string digits(buf);
    std::string intPart = digits.substr(0, digits.find('.'));
    std::string fraction = d > 0 ? digits.substr(digits.find('.') + 1) : std::string();

    bool roundedToZero = digits.find_first_not_of("0.") == std::string::npos;
    bool negative = std::signbit(value) && !roundedToZero;
    std::string sign = negative ? "-" : "";

    std::string withZero = sign + intPart + "." + fraction;
    if (static_cast<int>(withZero.size()) <= w) return rightAligned(withZero, w);
    if (intPart == "0") return rightAligned(sign + "." + fraction, w);
    return stars(w);
}

}  // namespace varnholt
