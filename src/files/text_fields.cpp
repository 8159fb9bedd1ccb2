// The output fields, character by character.
#include "varnholt/text_fields.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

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

    // The exact binary value rounded to d decimals, digit for digit as
    // printf's %.*f gives it (to_chars is defined so), without its cost.
    char buf[512];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, d);
    if (error != std::errc{}) return stars(w);  // hundreds of digits: wider than any field
    const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    const std::size_t dot = digits.find('.');
    const std::string_view intPart = digits.substr(0, dot);
    const std::string_view fraction = d > 0 ? digits.substr(dot + 1) : std::string_view();

    const bool roundedToZero = digits.find_first_not_of("0.") == std::string_view::npos;
    const bool negative = std::signbit(value) && !roundedToZero;

    std::string body = negative ? "-" : "";
    if (static_cast<int>(body.size() + intPart.size() + 1 + fraction.size()) <= w)
        body.append(intPart);
    else if (intPart != "0")
        return stars(w);
    body.append(".").append(fraction);
    return rightAligned(body, w);
}

}  // namespace varnholt
