#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    EXPECT_EQ(varnholt::Record().text(" x").i(3, 3).f(0.5, 5, 3).str(), " x  30.500");
}
