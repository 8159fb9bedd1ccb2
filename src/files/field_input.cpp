// The input fields, character by character.
#include "files/field_input.hpp"

#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace varnholt::files {

// Columns past the end of the line read as blanks. For example, column("abc", 2, 4) is "bc  ", and
// a start beyond the line gives w blanks.
std::string column(std::string_view line, int first, int w) {
    std::string out(static_cast<std::size_t>(w), ' ');
    for (int c = 0; c < w; ++c) {
        std::size_t pos = static_cast<std::size_t>(first - 1 + c);
        if (pos < line.size()) out[static_cast<std::size_t>(c)] = line[pos];
    }
    return out;
}

namespace {
std::string withoutBlanks(std::string_view field) {
    std::string s;
    for (char ch : field)
        if (ch != ' ') s += ch;
    return s;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::int32_t> readI(std::string_view field) {
    // Blanks are dropped anywhere in the field, so "1 2" reads as 12. A sign with no digits fails.
    std::string s = withoutBlanks(field);
    if (s.empty()) return 0;
    std::size_t p = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        p = 1;
    }
    if (p == s.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; p < s.size(); ++p) {
        if (!isDigit(s[p])) return std::nullopt;
        value = value * 10 + (s[p] - '0');
        // Accumulation may reach one past INT32_MAX, so that -2147483648 is accepted. The range
        // check below then rejects +2147483648.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Blanks are dropped first, and an all-blank field reads 0.
std::optional<float> readF(std::string_view field, int d) {
    std::string s = withoutBlanks(field);
    if (s.empty()) return 0.0f;
    std::size_t p = 0;
    std::string sign;
    if (s[p] == '+' || s[p] == '-') sign = s[p++] == '-' ? "-" : "";
    std::string intDigits, fracDigits;
    bool point = false;
    for (; p < s.size() && (isDigit(s[p]) || s[p] == '.'); ++p) {
        if (s[p] == '.') {
            if (point) return std::nullopt;
            point = true;
        } else {
            (point ? fracDigits : intDigits) += s[p];
        }
    }
    // A field that is only a sign, or only a point, fails.
    if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
    std::string exponent;
    if (p < s.size()) {
        char e = static_cast<char>(std::toupper(static_cast<unsigned char>(s[p])));
        // D is accepted as an exponent letter, like E. Anything else after the mantissa, or an
        // exponent without digits, fails.
        if (e != 'E' && e != 'D') return std::nullopt;
        ++p;
        std::string expSign;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) expSign = s[p++];
        std::string expDigits;
        for (; p < s.size() && isDigit(s[p]); ++p) expDigits += s[p];
        if (expDigits.empty() || p != s.size()) return std::nullopt;
        exponent = "e" + expSign + expDigits;
    }
    // An explicit point makes d irrelevant. Without one, "12345" with d = 3 reads 12.345, and "5"
    // with d = 3 is padded to "005" and reads 0.005.
    if (!point) {
        // Implied decimals: the last d digits are the fraction.
        while (static_cast<int>(intDigits.size()) < d) intDigits.insert(intDigits.begin(), '0');
        fracDigits = intDigits.substr(intDigits.size() - static_cast<std::size_t>(d));
        intDigits.resize(intDigits.size() - static_cast<std::size_t>(d));
    }
    // The trailing "0" keeps at least one digit after the point, so "1." becomes "1.0" before
    // strtof, and the single conversion does the one rounding to float.
    std::string text = sign + (intDigits.empty() ? "0" : intDigits) + "." + fracDigits + "0" + exponent;
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (end == nullptr || *end != '\0') return std::nullopt;
    // Only overflow to infinity fails. An underflow that sets ERANGE keeps the small or zero value
    // strtof returns.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;  // beyond float
    return value;
}

}  // namespace varnholt::files
