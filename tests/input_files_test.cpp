// The input fields and the input files, line ends and failures.
#include <gtest/gtest.h>


#include "files/channels.hpp"
#include "files/field_input.hpp"
#include "test_files.hpp"
#include "varnholt/file_error.hpp"

using varnholt::files::readF;
using varnholt::files::readI;

// With d = 3, a field without a point takes three implied decimals ("     12345" gives 12.345, "
// 5" gives 0.005), and a point overrides d. Embedded blanks are dropped ("    1 2 3 " gives
// 0.123), and an all-blank field is 0. An E or d exponent applies after the implied decimals:
// "15E2" is 0.015 × 100 = 1.5.
TEST(InputFields, RealsFollowPointOrImpliedDecimals) {
    struct Case {
        const char* field;
        int d;
        float expected;
    } cases[] = {
        {"     12345", 3, 12.345f}, {"   -12.345", 3, -12.345f}, {"-12.345   ", 3, -12.345f},
        {"    1 2 3 ", 3, 0.123f},  {"          ", 3, 0.0f},     {"2.10", 0, 2.1f},
        {"   2", 0, 2.0f},          {"2.1 ", 0, 2.1f},           {"  1.5E2   ", 3, 150.0f},
        {"  1.5d-1  ", 3, 0.15f},   {"     15E2 ", 3, 1.5f},    {"       5", 3, 0.005f},
        {"+.5", 3, 0.5f},
    };
    for (const Case& c : cases) {
        std::optional<float> v = readF(c.field, c.d);
        ASSERT_TRUE(v.has_value()) << c.field;
        EXPECT_EQ(*v, c.expected) << c.field;
    }
    // Rejected: a letter, a doubled sign, two points, an exponent without digits, a bare sign, and
    // 1e99, which lies beyond the float range.
    for (const char* bad : {"  12a.0   ", "--1.0", "1.2.3", "1.0E", "END", "+", "1e99"})
        EXPECT_FALSE(readF(bad, 3).has_value()) << bad;
}

// Blanks inside the field are dropped ("  -1 2" gives -12) and a blank field is 0. A point, a
// word, or a value past the int range gives no value.
TEST(InputFields, Integers) {
    EXPECT_EQ(readI("   12"), 12);
    EXPECT_EQ(readI("  -1 2"), -12);
    EXPECT_EQ(readI("     "), 0);
    EXPECT_EQ(readI("+7"), 7);
    EXPECT_FALSE(readI("END  ").has_value());
    EXPECT_FALSE(readI("1.0").has_value());
    EXPECT_FALSE(readI("99999999999").has_value());
}

// column takes a 1-based start and a width. Columns past the end of the line read as blanks, so
// ("abc", 2, 4) gives "bc  ".
TEST(InputFields, ShortLinesReadAsBlankFilled) {
    EXPECT_EQ(varnholt::files::column("abc", 2, 4), "bc  ");
    EXPECT_EQ(varnholt::files::column("abc", 10, 3), "   ");
}

namespace {
std::string tempFile(const std::string& name, const std::string& bytes) {
    return testfiles::write(name, bytes);
}
}  // namespace

// CRLF and LF endings are both stripped, a last line without an ending is still read, tryReadLine
// gives nothing at the end, and rewind starts again at the first line.
TEST(InputFiles, LineEndsAndLastLineWithoutEnd) {
    varnholt::files::InputFile crlf(2, tempFile("crlf", "one\r\ntwo\r\n"));
    varnholt::files::InputFile lf(2, tempFile("lf", "one\ntwo"));
    for (varnholt::files::InputFile* f : {&crlf, &lf}) {
        EXPECT_EQ(f->readLine(), "one");
        EXPECT_EQ(f->readLine(), "two");
        EXPECT_FALSE(f->tryReadLine().has_value());
        f->rewind();
        EXPECT_EQ(f->readLine(), "one");
    }
    // "one\n\n" holds exactly two lines, the second one empty.
    varnholt::files::InputFile blankLast(2, tempFile("blank", "one\n\n"));
    EXPECT_EQ(blankLast.readLine(), "one");
    EXPECT_EQ(blankLast.readLine(), "");
    EXPECT_FALSE(blankLast.tryReadLine().has_value());
}

// The message trims trailing blanks from the file name. readLine past the end throws, unlike
// tryReadLine. Opening output in a missing directory also throws.
TEST(InputFiles, FailuresNameTheKindChannelAndFile) {
    try {
        varnholt::files::InputFile missing(2, "no/such/file.dat    ");
        FAIL();
    } catch (const varnholt::FileError& e) {
        EXPECT_STREQ(e.what(), "file not found: channel 2 (file no/such/file.dat)");
    }
    varnholt::files::InputFile one(1, tempFile("one", "x\n"));
    one.readLine();
    EXPECT_THROW(one.readLine(), varnholt::FileError);
    EXPECT_THROW(varnholt::files::OutputFile(3, "no/such/dir/report.cir"), varnholt::FileError);
}
