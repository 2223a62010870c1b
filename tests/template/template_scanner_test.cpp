/*
 * Checks how the macro processor cuts one token off the start of a text, where a mode bit mask
 * decides which characters belong to it. Those scans are static calls, while delimited texts and
 * line tails need a bench whose processor holds a defined symbol.
 */
#include "template/macro_processor.h"

#include "template_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(TemplateScanner, TokenModes) {
    struct Row {
        const char* name;
        const char* text;
        unsigned mode;
        const char* token;
    };
    // Modes combine bits: adding 0x04 to 0x03 lets "abc%def" through whole instead of stopping at
    // "abc". With 0x08 parentheses are balanced but do not shield commas, so "f(b,c)" gives "f(b".
    const Row rows[] = {
        {"identifier_stops_at_percent", "abc%def", 0x03, "abc"},
        {"percent_forms_taken", "abc%def", 0x07, "abc%def"},
        {"blanks_skipped", "  ab c", 0x03, "ab"},
        {"argument_keeps_blank", " b,c", 0x08, " b"},
        {"argument_stops_at_comma_in_parens", "f(b,c)", 0x08, "f(b"},
        {"argument_closed_group", "(b),d", 0x08, "(b)"},
        {"paren_takes_closing", "x(y))rest", 0x10, "x(y))"},
        {"bracket_part_runs_over_blanks", "%[L, 1] x", 0x07, "%[L, 1]"},
        {"quoted_operand", "%'a b' c", 0x107, "%'a"},
        {"quoted_form_inside_quote", "%\"a%'b'c\" d", 0x107, "%\"a%'b'c\""},
        {"at_part", "%@Item@Sym rest", 0x107, "%@Item@Sym"},
        {"expression_primary", "1.5*2", 0x126, "1.5"},
        {"argument_nested_groups", "a(b(c)d)e)x", 0x08, "a(b(c)d)e"},
        {"argument_takes_any_other_character", "%'a'\"b@c.d-1 [x]),y", 0x08, "%'a'\"b@c.d-1 [x]"},
        {"argument_empty", ")", 0x08, ""},
        {"minus_first_in_digits", "-12-3", 0x01, "-12"},
        {"digits_stop_at_other_characters", "12a", 0x01, "12"},
        {"lone_minus", "-", 0x01, "-"},
        {"binary_b_ends", "101b1", 0x40, "101b"},
        {"hex_letters", "1fG", 0x80, "1f"},
        {"letters_only", "ab1", 0x02, "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t pos = 0;
        EXPECT_EQ(TMacroProcessor::ScanToken(row.text, pos, row.mode), row.token);
    }
}

// No quote is ever closed, so the token must run to the end, 200002 characters. A scan that
// recursed once per level could exhaust the stack.
TEST(TemplateScanner, QuotedFormsNestedAsDeepAsTheLineIsLong) {
    std::string text = "%\"";
    for (int i = 0; i < 100000; ++i) {
        text += i % 2 == 0 ? "%'" : "%\"";
    }
    std::size_t pos = 0;
    EXPECT_EQ(TMacroProcessor::ScanToken(text, pos, 0x107).size(), text.size());
}

TEST(TemplateScanner, DelimitedTextsAndRestOfLine) {
    test::TTemplateBench b;
    b.mp.DefineGlobal("S", "v");
    std::string content;
    std::size_t pos = 0;
    EXPECT_TRUE(b.mp.ReadDelimitedText("~x%S~y", content, pos));
    EXPECT_EQ(content, "xv");
    // Just past the closing "~" at index 4.
    EXPECT_EQ(pos, 5u);
    pos = 0;
    EXPECT_TRUE(b.mp.ReadDelimitedText("'x%S'", content, pos));
    // Single quotes keep "%S" unexpanded.
    EXPECT_EQ(content, "x%S");
    pos = 0;
    EXPECT_FALSE(b.mp.ReadDelimitedText("'open", content, pos));
    // A failed read leaves the position unmoved.
    EXPECT_EQ(pos, 0u);
    // Blanks inside "%<" and ">" survive; those outside are dropped.
    EXPECT_EQ(b.mp.ExpandRestOfLine("%x   %< a %S >  ", 2), " a v ");
    EXPECT_EQ(b.mp.ExpandRestOfLine("%x   a %S  ", 2), "a v");
    EXPECT_TRUE(TMacroProcessor::IsSubroutineEnd("  %SUBROUTINE_END", 2));
    EXPECT_FALSE(TMacroProcessor::IsSubroutineEnd("  %SUBROUTINE", 2));
}

} // namespace
} // namespace ds
