/*
 * Checks comparing and searching of text that ignores the case of ASCII letters and of nothing
 * else, through a table of pairs with their expected order and a search for a suffix.
 */
#include "foundation/ascii.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

struct CompareRow {
    const char* name;
    const char* a;
    const char* b;
    int expected;
};

TEST(Ascii, CompareTextFoldsAsciiLettersOnly) {
    const CompareRow rows[] = {
        {"equal_any_case", "Config\\KS", "config\\ks", 0},
        {"prefix_sorts_first", "abc", "ABCD", -1},
        {"underscore_after_letters", "A_", "AZ", 1}, // '_' (0x5F) sorts after 'Z' (0x5A)
        {"high_bytes_unfolded", "\xE4", "\xC4", 1},
        {"empty", "", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CompareText(row.a, row.b), row.expected);
    }
}

TEST(Ascii, FindTextIgnoresCase) {
    // The escaped backslash is one character: 7 + 1 + 5 = 13.
    EXPECT_EQ(FindText("Drivers\\Timer.DRV", ".drv"), 13u);
    EXPECT_EQ(FindText("abc", "abcd"), std::string_view::npos);
}

} // namespace
} // namespace ds
