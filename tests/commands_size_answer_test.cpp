// The number New takes from each of its size prompts' answers, read in-process: the
// leading decimal number as "%d" reads it, 128 when there is none, 32 for a negative
// one, and the largest int (a size New then refuses) for one too large to hold.
#include <gtest/gtest.h>

#include <climits>

#include "app/app.h"

namespace {

struct SizeAnswerCase {
  const char *description;
  const char *answer;
  int size;
};

const SizeAnswerCase sizeAnswerCases[] = {
    // A number, with what "%d" skips before it and ignores after it.
    {"a number", "64", 64},
    {"zero", "0", 0},
    {"leading blanks and tabs", " \t 20", 20},
    {"a plus sign", "+9", 9},
    {"letters after the number", "20xyz", 20},
    {"a second number", "12 34", 12},
    {"hexadecimal is read as decimal", "0x10", 0},
    {"minus zero is no negative number", "-0", 0},
    // No number at all: the prompt's default.
    {"empty", "", 128},
    {"only blanks", "   ", 128},
    {"letters", "abc", 128},
    {"a sign alone", "-", 128},
    {"a blank between sign and digits", "- 5", 128},
    // Negative: 32.
    {"negative", "-5", 32},
    {"negative beyond an int", "-2147483649", 32},
    {"negative beyond a long", "-99999999999999999999", 32},
    // Too large for an int: the largest int.
    {"the largest int", "2147483647", INT_MAX},
    {"one past the largest int", "2147483648", INT_MAX},
    {"beyond a long", "99999999999999999999", INT_MAX},
};

TEST(CommandsSizeAnswer, ReadsTheLeadingNumberWithItsDefaults) {
  for (const SizeAnswerCase &c : sizeAnswerCases)
    EXPECT_EQ(read_size_answer(c.answer), c.size) << c.description << ": \"" << c.answer << '"';
}

}  // namespace
