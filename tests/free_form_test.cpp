// Free-form console answers: integers and texts.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "dialogue/free_form.hpp"

namespace {
// Builds a LineSource that returns the given lines one per call and std::nullopt once they run
// out. The vector and the cursor live behind shared_ptrs, so every copy of the returned callable
// moves the same position forward.
dialogue::LineSource linesOf(std::vector<std::string> lines) {
    auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
    auto next = std::make_shared<std::size_t>(0);
    return [shared, next]() -> std::optional<std::string> {
        if (*next >= shared->size()) return std::nullopt;
        return (*shared)[(*next)++];
    };
}
}  // namespace

// Each case feeds its lines to readFreeInteger. Blank lines are passed over ("", "   ", "  -1"
// gives -1). The number ends at a blank, comma or slash ("2,3" gives 2, "7/" gives 7). A separator
// before any digit gives NoValue. 2147483648 is one past the int range and fails, while
// -2147483648 fits as INT32_MIN. Lines that are all blank run out as EndOfInput.
TEST(FreeForm, IntegerAnswers) {
    using dialogue::FreeStatus;
    struct Case {
        std::vector<std::string> lines;
        FreeStatus status;
        int value;
    } cases[] = {
        {{"2 please"}, FreeStatus::Value, 2},    {{"", "   ", "  -1"}, FreeStatus::Value, -1},
        {{"2,3"}, FreeStatus::Value, 2},         {{"7/"}, FreeStatus::Value, 7},
        {{","}, FreeStatus::NoValue, 0},         {{" / 5"}, FreeStatus::NoValue, 0},
        {{"2.0"}, FreeStatus::BadInteger, 0},    {{"two"}, FreeStatus::BadInteger, 0},
        {{"2147483648"}, FreeStatus::BadInteger, 0}, {{"-2147483648"}, FreeStatus::Value, INT32_MIN},
        {{"", ""}, FreeStatus::EndOfInput, 0},
    };
    for (const Case& c : cases) {
        dialogue::FreeInteger r = dialogue::readFreeInteger(linesOf(c.lines));
        EXPECT_EQ(r.status, c.status) << c.lines.back();
        // Only a Value status promises a number, so the value is compared for those cases alone.
        if (c.status == FreeStatus::Value) {
            EXPECT_EQ(r.value, c.value) << c.lines.back();
        }
    }
}

TEST(FreeForm, TextAnswers) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"1abc.dat", "1abc.dat    "},          {"  1abc.dat extra", "1abc.dat    "},
        {"averyverylongname.dat", "averyverylon"}, {"sub/x.dat", "sub         "},
        {"'sub/x.dat'", "sub/x.dat   "},       {"\"a b,c\"", "a b,c       "},
        {"'it''s'", "it's        "},
    };
    for (const Case& c : cases) {
        dialogue::FreeText r = dialogue::readFreeText(linesOf({c.line}), 12);
        ASSERT_EQ(r.status, dialogue::FreeStatus::Value) << c.line;
        EXPECT_EQ(r.value, c.value) << c.line;
    }
    // A lone slash ends the answer before it starts, which gives NoValue.
    EXPECT_EQ(dialogue::readFreeText(linesOf({"/"}), 12).status, dialogue::FreeStatus::NoValue);
}
