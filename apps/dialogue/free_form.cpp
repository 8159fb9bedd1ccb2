// Free-form answers: finding the value in the lines typed.
#include "dialogue/free_form.hpp"

#include <limits>

namespace dialogue {

namespace {

// These end an unquoted value; quoted values may contain them.
bool isSeparator(char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; }

enum class Scan { Token, NoValue, End };

// Finds the first value in the coming lines; the rest of its line is dropped.
Scan scanValue(const LineSource& next, std::string& token, bool& quoted) {
    // Lines are read until one holds something other than blanks and tabs.
    for (;;) {
        std::optional<std::string> line = next();
        if (!line) return Scan::End;
        const std::string& s = *line;
        std::size_t p = s.find_first_not_of(" \t");
        if (p == std::string::npos) continue;
        // A comma or slash before any value means no value; the rest of that line is dropped.
        if (s[p] == ',' || s[p] == '/') return Scan::NoValue;
        token.clear();
        // Either an apostrophe or a quotation mark opens a quoted value, and only the same mark
        // closes it.
        quoted = s[p] == '\'' || s[p] == '"';
        if (quoted) {
            char mark = s[p++];
            while (p < s.size()) {
                if (s[p] == mark) {
                    // A doubled mark stands for one: 'it''s' gives it's.
                    if (p + 1 < s.size() && s[p + 1] == mark) {
                        token += mark;
                        p += 2;
                        continue;
                    }
                    // The first single mark closes the value; without one the value runs to the
                    // end of the line.
                    break;
                }
                token += s[p++];
            }
        } else {
            while (p < s.size() && !isSeparator(s[p])) token += s[p++];
        }
        return Scan::Token;
    }
}

}  // namespace

FreeInteger readFreeInteger(const LineSource& next) {
    std::string token;
    bool quoted = false;
    switch (scanValue(next, token, quoted)) {
        case Scan::End: return {FreeStatus::EndOfInput, 0, {}};
        case Scan::NoValue: return {FreeStatus::NoValue, 0, {}};
        case Scan::Token: break;
    }
    // A quoted answer never counts as an integer, even '5'.
    if (quoted) return {FreeStatus::BadInteger, 0, token};
    std::size_t p = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        p = 1;
    }
    // A sign alone, or an empty token, is no integer.
    if (p == token.size()) return {FreeStatus::BadInteger, 0, token};
    std::int64_t value = 0;
    for (; p < token.size(); ++p) {
        if (token[p] < '0' || token[p] > '9') return {FreeStatus::BadInteger, 0, token};
        value = value * 10 + (token[p] - '0');
        // Stopping just above 2147483647 keeps the int64 from overflowing on long digit strings
        // while still letting -2147483648 through.
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return {FreeStatus::BadInteger, 0, token};
    }
    if (negative) value = -value;
    // Example: "2147483648" passes the loop but is rejected here unless it was negative.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return {FreeStatus::BadInteger, 0, token};
    return {FreeStatus::Value, static_cast<std::int32_t>(value), token};
}

FreeText readFreeText(const LineSource& next, int length) {
    std::string token;
    bool quoted = false;
    switch (scanValue(next, token, quoted)) {
        case Scan::End: return {FreeStatus::EndOfInput, {}};
        case Scan::NoValue: return {FreeStatus::NoValue, {}};
        case Scan::Token: break;
    }
    // Even an empty quoted value '' gives a Value of `length` blanks.
    token.resize(static_cast<std::size_t>(length), ' ');
    return {FreeStatus::Value, token};
}

}  // namespace dialogue
