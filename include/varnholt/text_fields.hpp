// The program's text rules for output: how one value is laid out in a fixed-width
// field (Aw, Iw, Fw.d), and a line built from such fields.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace varnholt {

// Aw: a text right-aligned in w columns, or its first w characters.
std::string formatA(std::string_view text, int w);
// Iw: a right-aligned integer; w asterisks when it does not fit.
std::string formatI(std::int64_t value, int w);
// Fw.d: fixed point, rounded to d decimals, right-aligned; the leading zero is
// dropped where it does not fit, a rounded zero carries no sign, NaN and
// Infinity are spelled out when they fit, anything too wide becomes asterisks.
std::string formatF(double value, int w, int d);

// A line under construction: literal texts and fields appended in order.
class Record {
public:
    Record& text(std::string_view s) { line_ += s; return *this; }
    Record& a(std::string_view s, int w) { line_ += formatA(s, w); return *this; }
    Record& i(std::int64_t v, int w) { line_ += formatI(v, w); return *this; }
    Record& f(double v, int w, int d) { line_ += formatF(v, w, d); return *this; }
    const std::string& str() const { return line_; }

private:
    std::string line_;
};

}  // namespace varnholt
