/*
 * Pins the small text helpers: joining, escapes, hex, tokens, replacing, quoting, excerpts,
 * identifiers and searches in lines. They are plain functions, some of which return their result
 * while others fill a list or update variables passed in. Many of the expected values fix
 * conventions that the signatures don't show, such as whether positions count from 0 or 1 and
 * whether case matters.
 */
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using TStrings = std::vector<std::string>;

// Runs the call and returns the message of the runtime error it throws, or "no error", so one
// comparison checks both that it failed and why. An exception of another type passes through and
// fails the test.
std::string TextUtilsErrorOf(const auto& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(TextUtils, JoinsWithASeparatorBetweenEachTwo) {
    EXPECT_EQ(JoinTexts({}, ","), "");
    EXPECT_EQ(JoinTexts({"a"}, ","), "a");
    EXPECT_EQ(JoinTexts({"a", "b", "c"}, ";"), "a;b;c");
    // An empty first text still takes its separator, so the parts can be counted again.
    EXPECT_EQ(JoinTexts({"", "a"}, ","), ",a");
}

TEST(TextUtils, Unescapes) {
    // The escape for a newline becomes CR LF, a doubled backslash becomes one, and before another
    // character the backslash is dropped.
    EXPECT_EQ(UnescapeText("a\\nb\\\\c\\x"), "a\r\nb\\cx");
    EXPECT_EQ(UnescapeText("end\\"), "end");
    TStrings lines{"kept"};
    // Lines are appended, so "kept" stays in front, and two escapes in a row give an empty line
    // between a and b.
    UnescapeToLines("a\\n\\nb", lines);
    EXPECT_EQ(lines, (TStrings{"kept", "a", "", "b"}));
    lines.clear();
    // An escape at the end closes the line and does not start an empty one.
    UnescapeToLines("a\\n", lines);
    EXPECT_EQ(lines, TStrings{"a"});
}

TEST(TextUtils, StripsNewlineEscapes) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected;
    };
    // An escape turns into one space only between words. It adds none next to an existing space,
    // at either end or after another escape.
    const Row rows[] = {
        {"between_words", "word\\nword", "word word"},
        {"blank_before", "word \\nword", "word word"},
        {"at_end", "word\\n", "word"},
        {"at_start", "\\nword", "word"},
        {"two_in_a_row", "a\\n\\nb", "a b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StripNewlineEscapes(row.text), row.expected);
    }
}

TEST(TextUtils, ParsesHex) {
    EXPECT_EQ(HexToInt(""), 0);
    EXPECT_EQ(HexToInt("7FFFFFFF"), 2147483647);
    EXPECT_EQ(HexToInt("ff"), 255);
    // 80000000 is one above the largest signed 32-bit value, so it is refused and not wrapped to a
    // negative number.
    EXPECT_EQ(TextUtilsErrorOf([] { (void)HexToInt("80000000"); }), "Integer overflow");
    EXPECT_EQ(TextUtilsErrorOf([] { (void)HexToInt("1G"); }), "Unknown hex character");
    // HexToWord keeps the low 16 bits, so the leading 1 of 12345 is lost without an error.
    EXPECT_EQ(HexToWord("12345"), 0x2345);
}

TEST(TextUtils, TokenizesLines) {
    TStrings lines{"old"};
    // The old content of the list is replaced, and a token of two slashes ends the line, so "note"
    // is not returned.
    TokenizeLine("x = 1 // note", " ", "", lines);
    EXPECT_EQ(lines, (TStrings{"x", "=", "1"}));
    TokenizeLine("a//b c", " ", "", lines);
    EXPECT_EQ(lines, TStrings{"c"});
    // Characters of the second text separate tokens and vanish, while those of the third also
    // split but are returned as tokens themselves.
    TokenizeLine("f(a,b)", ",", "()", lines);
    EXPECT_EQ(lines, (TStrings{"f", "(", "a", "b", ")"}));
}

TEST(TextUtils, ReplacesAndIntersects) {
    bool nothing = false;
    // Matches are taken from the left without overlap: in aaaXaa the first two letters become b,
    // the third a stays, and the last two become b. The flag is set on each call and tells that
    // nothing was replaced.
    EXPECT_EQ(ReplaceAllText("aa", "b", "aaaXaa", nothing), "baXb");
    EXPECT_FALSE(nothing);
    EXPECT_EQ(ReplaceAllText("A", "b", "aaa", nothing), "aaa");
    EXPECT_TRUE(nothing);
    // An empty search text counts as not found and returns the input unchanged.
    EXPECT_EQ(ReplaceAllText("", "b", "aaa", nothing), "aaa");
    EXPECT_TRUE(nothing);

    EXPECT_TRUE(TokenListsIntersect("a,B", "b,c", ',', false));
    EXPECT_FALSE(TokenListsIntersect("a,B", "b,c", ',', true));
    EXPECT_TRUE(TokenListsIntersect("a,", ",x", ',', true)); // empty tokens take part
    EXPECT_EQ(ReplaceCharsInSet("a-b c", "- ", '_'), "a_b_c");
}

TEST(TextUtils, QuotesAndLooksUp) {
    // The outer spaces are trimmed before the quotes are added, while the inner one stays.
    EXPECT_EQ(QuoteText("  a b "), "\"a b\"");
    EXPECT_EQ(QuoteIfBlank("ab"), "ab");
    EXPECT_EQ(QuoteIfBlank("a b"), "\"a b\"");
    constexpr std::array<std::string_view, 3> table = {"NORMAL", "MINIMAL", "MAXIMAL"};
    // The third argument is the last index searched, so with 1 the entry at index 2 is not found.
    // The fourth is the result for a miss.
    EXPECT_EQ(IndexOfStr("normal", table, 2, -1), -1);
    EXPECT_EQ(IndexOfStr("MAXIMAL", table, 2, -1), 2);
    EXPECT_EQ(IndexOfStr("MAXIMAL", table, 1, -1), -1);
}

// A value quoted in a message keeps at most the limit of bytes and says it was cut; the cut
// never splits a UTF-8 character.
TEST(TextUtils, ExcerptsAreBoundedAtWholeCharacters) {
    // The ellipsis is one character of three UTF-8 bytes. It comes on top of the limit, so a cut
    // text may be up to three bytes longer than the limit.
    const std::string ellipsis = "\xE2\x80\xA6";
    struct TRow {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string excerpt;
    };
    // Limits count bytes. In the two-byte row the text has six bytes and the limit of 5 falls
    // inside the last character, so the cut moves back to 4.
    const TRow rows[] = {
        {"short", "abc", 5, "abc"},
        {"at_the_limit", "abcde", 5, "abcde"},
        {"cut", "abcdef", 5, "abcde" + ellipsis},
        {"two_byte_character_kept_whole", "abcd\xC3\xA9", 5, "abcd" + ellipsis},
        {"three_byte_character", "ab\xE2\x82\xAC", 4, "ab" + ellipsis},
        {"four_byte_character",
         "a\xF0\x9F\x98\x80"
         "b",
         4, "a" + ellipsis},
        {"character_ending_at_the_limit",
         "a\xC3\xA9"
         "bc",
         3, "a\xC3\xA9" + ellipsis},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextExcerpt(row.text, row.limit), row.excerpt);
    }
    EXPECT_EQ(TextExcerpt(std::string(16 << 20, 'A')).size(), MessageExcerptLength + 3);
}

TEST(TextUtils, CaseAndItems) {
    EXPECT_EQ(UpCaseFirst("port"), "Port");
    EXPECT_EQ(LowerCaseFirst("Port"), "port");
    EXPECT_EQ(LowerCaseFirst("PORT"), "PORT");
    EXPECT_EQ(LowerCaseFirst("Ab"), "Ab");
    EXPECT_EQ(LowerCaseChar('Q'), 'q');
    // Items are counted from 1, and a number outside the list, such as 0 or 4 here, gives an empty
    // text. The flag chooses whether spaces around the item are trimmed.
    EXPECT_EQ(ExtractSemicolonItem("a; b; c", 2, true), "b");
    EXPECT_EQ(ExtractSemicolonItem("a; b; c", 2, false), " b");
    EXPECT_EQ(ExtractSemicolonItem("a; b; c", 4, true), "");
    EXPECT_EQ(ExtractSemicolonItem("a; b; c", 0, true), "");
    // Positions count from 1, leaving 0 free to mean not found, also when the start lies past the
    // end of the text.
    EXPECT_EQ(CharPos('b', "abcb"), 2);
    EXPECT_EQ(CharPosFrom('b', "abcb", 3), 4);
    EXPECT_EQ(CharPosFrom('b', "abcb", 9), 0);
    EXPECT_EQ(TextAfterColon("Error: bad"), "bad");
    // A colon without a space after it does not split the text: the part after is then the whole
    // text and the part before is empty.
    EXPECT_EQ(TextAfterColon("a:b"), "a:b");
    EXPECT_EQ(TextBeforeColon("Error: bad"), "Error");
    EXPECT_EQ(TextBeforeColon("a:b"), "");
    EXPECT_EQ(StripAmpersands("&File && more&"), "File  more&");
    // A leading digit gets an underscore in front, and each byte that is not allowed becomes an
    // underscore of its own.
    EXPECT_EQ(MakeIdentifier("2nd value"), "_2nd_value");
    EXPECT_EQ(MakeIdentifier("a\xE9-b"), "a__b");
}

TEST(TextUtils, FindsTextInLines) {
    const TStrings lines{"abc abc", "xx", "zabc"};
    int line = 0;
    int col = 2;
    ASSERT_TRUE(FindTextInLines(lines, "abc", line, col));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(col, 5);
    col = 6;
    ASSERT_TRUE(FindTextInLines(lines, "abc", line, col));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(FindTextInLines(lines, "ABC", line, col));
}

} // namespace
} // namespace ds
