/*
 * Checks the fixed-width output fields: formatF writes a real number in w columns with d decimals,
 * formatI writes an integer, formatA writes text, and Record joins fields with no separator. A
 * value too wide for its field fills it with asterisks, and numbers are right-aligned with blanks.
 * The digits formatF produces are checked against printf over thousands of generated floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The output fields, value by value.
#include "varnholt/text_fields.hpp"

using varnholt::formatF;
using varnholt::formatI;

struct FCase {
    double value;
    int w, d;
    const char* expected;
};

TEST(OutputFields, FixedPointLayout) {
    const double inf = std::numeric_limits<double>::infinity();
    const FCase cases[] = {
        {0.5, 5, 3, "0.500"},       {-0.5, 5, 3, "-.500"},       {0.0, 5, 3, "0.000"},
        {-0.0, 5, 3, "0.000"},      {12.5, 5, 3, "*****"},       {10.0, 5, 3, "*****"},
        {9.9996, 5, 3, "*****"},    {-10.0, 5, 3, "*****"},      {0.5, 4, 2, "0.50"},
        {0.04, 4, 2, "0.04"},       {2.25, 4, 2, "2.25"},        {1.0e38, 4, 2, "****"},
        {10.0, 4, 2, "****"},       {-0.0001, 7, 3, "  0.000"},  {3.8, 10, 3, "     3.800"},
        {-12.345, 10, 3, "   -12.345"}, {1.01f, 10, 2, "      1.01"}, {4.1, 5, 3, "4.100"},
        {std::nan(""), 5, 3, "  NaN"},  {std::nan(""), 10, 3, "       NaN"},
        {inf, 5, 3, "*****"},       {inf, 7, 3, "*******"},      {inf, 10, 3, "  Infinity"},
        {-inf, 10, 3, " -Infinity"}, {-inf, 7, 3, "*******"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(formatF(c.value, c.w, c.d), c.expected) << c.value << " as F" << c.w << "." << c.d;
}

// The digits of a fixed-point field are printf's: the exact binary value
// rounded to d decimals (ties of exactly representable halves to even).
TEST(OutputFields, FixedPointDigitsArePrintfs) {
    std::vector<double> values = {0.125, 0.375, 2.5, 3.5, 1.0625, 0.0005, 0.0015, 1e-7, 123456.5, 9.9995, 0.9995};
    std::uint32_t state = 12345;
    // A 32-bit linear congruential generator, wrapping modulo 2^32 and seeded fixed, so every run
    // checks the same values.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int n = 0; n < 20000; ++n) {
        // Floats (as the results hold them) of every size the reports meet, either sign.
        float f;
        // The mask keeps the sign and mantissa bits of an IEEE single; the exponent field is set
        // to 100..159, giving magnitudes from about 2^-27 to just under 2^33.
        const std::uint32_t bits = (next() & 0x807fffffu) | ((100u + next() % 60u) << 23);
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    for (double v : values)
        for (int d : {0, 1, 2, 3, 4, 6}) {
            char expected[512];
            std::snprintf(expected, sizeof expected, "%.*f", d, std::fabs(v));
            std::string want = expected;
            // A minus is expected only if a nonzero digit survives rounding, and at 0 decimals
            // formatF keeps a trailing point: 2.5 gives "2" from printf, so "2." is wanted.
            if (want.find_first_not_of("0.") != std::string::npos && v < 0) want = "-" + want;
            if (d == 0) want += ".";
            std::string got = formatF(v, 60, d);
            got.erase(0, got.find_first_not_of(' '));
            ASSERT_EQ(got, want) << v << " to " << d << " decimals";
        }
}

TEST(OutputFields, IntegerLayout) {
    EXPECT_EQ(formatI(-3, 2), "-3");
    EXPECT_EQ(formatI(-10, 2), "**");
    EXPECT_EQ(formatI(0, 8), "       0");
    EXPECT_EQ(formatI(7, 3), "  7");
    EXPECT_EQ(formatI(-12, 4), " -12");
    EXPECT_EQ(formatI(1000, 3), "***");
}

TEST(OutputFields, TextAndRecord) {
    EXPECT_EQ(varnholt::formatA("CA  ", 4), "CA  ");
    EXPECT_EQ(varnholt::formatA("ab", 4), "  ab");
    EXPECT_EQ(varnholt::formatA("abcdef", 4), "abcd");
    // " x", then 3 in three columns as "  3", then 0.5 as "0.500", with nothing between them.
    EXPECT_EQ(varnholt::Record().text(" x").i(3, 3).f(0.5, 5, 3).str(), " x  30.500");
}
