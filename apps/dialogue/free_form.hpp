// Free-form answers typed at the console: one value per read, found in the
// next lines of input.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dialogue {

// Gives the next input line (without its line end), or nothing at the end of input.
using LineSource = std::function<std::optional<std::string>()>;

enum class FreeStatus { Value, NoValue, EndOfInput, BadInteger };

struct FreeInteger {
    FreeStatus status;
    std::int32_t value = 0;
    std::string token;  // what was read, for messages
};

struct FreeText {
    FreeStatus status;
    std::string value;  // exactly `length` characters when status is Value
};

// A value ends at a blank, comma, slash or line end; blank lines are passed
// over; a comma or slash before any value means "no value" (the variable
// keeps what it held).
FreeInteger readFreeInteger(const LineSource& next);
// Quoted values (apostrophes or quotation marks, a doubled mark standing for
// one) may hold blanks, commas and slashes. The value is cut or blank-filled
// to `length` characters.
FreeText readFreeText(const LineSource& next, int length);

}  // namespace dialogue
