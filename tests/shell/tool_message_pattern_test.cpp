/*
 * Tests how a line of tool output is matched against a message pattern and turned into a file, a
 * message and positions. A pattern holds literal text, capture macros and alternatives, which are
 * tried in order until one matches. The saved position is state that the caller owns and passes to
 * each call, so that one line can give the position for a later one. The tests go from single
 * lines to that shared state, then to the number parser, and last to the patterns of a shipped
 * tool file with real compiler output.
 */
#include "shell/tool_message_pattern.h"

#include "shell/external_tools.h"

#include "foundation/sectioned_text.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

struct TPatternRow {
    const char* name;
    const char* pattern;
    const char* line;
    // The fields after this one are compared only when the result is Matched. Other rows fill them
    // with empty values.
    TPatternResult result;
    const char* file;
    const char* message;
    int firstLine, firstColumn, lastLine, lastColumn;
};

TEST(ToolMessagePattern, MatchesItsEdgeCases) {
    // $MSGEND separates alternatives. Two captures with no text between them are a format error,
    // but only once matching reaches them: a line starting with W fails at the literal E first and
    // is a plain mismatch. 1FH is read as hexadecimal 31, and 70000 is refused as a position,
    // being over the 16-bit maximum of 65535. The text after $MSGSTR is put in front of the
    // message, although it stands behind it in the pattern. A pattern without captures never
    // matches, even if the line equals it.
    const TPatternRow rows[] = {
        {"file_line_message", "$ERRPTH($FIRROW): $ERRMSG", "main.c(12): undeclared",
         TPatternResult::Matched, "main.c", "undeclared", 12, 0, 12, 0},
        {"no_bracket", "$ERRPTH($FIRROW): $ERRMSG", "main.c 12: undeclared",
         TPatternResult::NoMatch, "", "", 0, 0, 0, 0},
        {"touching_captures", "E $ERRPTH$FIRROW: $ERRMSG", "E a.c12: x",
         TPatternResult::FormatError, "", "", 0, 0, 0, 0},
        {"touching_captures_unreached", "E $ERRPTH$FIRROW: $ERRMSG", "W a.c12: x",
         TPatternResult::NoMatch, "", "", 0, 0, 0, 0},
        {"hex_line", "$ERRPTH($FIRROW): $ERRMSG", "a.c(1FH): m", TPatternResult::Matched, "a.c",
         "m", 31, 0, 31, 0},
        {"lower_hex_is_no_number", "$ERRPTH($FIRROW): $ERRMSG", "a.c(1fh): m",
         TPatternResult::NoMatch, "", "", 0, 0, 0, 0},
        {"second_alternative", "Error $ERRPTH: $ERRMSG$MSGENDW $ERRPTH:$FIRROW: $ERRMSG",
         "W x.c:7: care", TPatternResult::Matched, "x.c", "care", 7, 0, 7, 0},
        {"blanks_skipped_before_position", "line $FIRROW, col $FIRCOL: $ERRMSG",
         "line   4, col 9: m", TPatternResult::Matched, "", "m", 4, 9, 4, 9},
        {"tabs_are_blanks", "$ERRPTH $FIRROW $ERRMSG", "a.c\t3\tm", TPatternResult::Matched, "a.c",
         "m", 3, 0, 3, 0},
        {"msgstr_goes_first", "$ERRPTH: $ERRMSG!$MSGSTR\"Obsolete: \"", "a.c: gone!",
         TPatternResult::Matched, "a.c", "Obsolete: gone", 0, 0, 0, 0},
        {"last_positions", "$ERRPTH:$FIRROW-$LASROW:$ERRMSG", "a.c:3-9:m", TPatternResult::Matched,
         "a.c", "m", 3, 0, 9, 0},
        {"position_out_of_range", "$ERRPTH:$FIRROW:$ERRMSG", "a.c:70000:m", TPatternResult::NoMatch,
         "", "", 0, 0, 0, 0},
        {"empty_pattern", "", "anything", TPatternResult::NoMatch, "", "", 0, 0, 0, 0},
        {"literal_only", "anything", "anything", TPatternResult::NoMatch, "", "", 0, 0, 0, 0},
        {"rest_not_examined", "$ERRPTH: $ERRMSG", "a.c: m: more", TPatternResult::Matched, "a.c",
         "m: more", 0, 0, 0, 0},
    };
    for (const TPatternRow& row : rows) {
        SCOPED_TRACE(row.name);
        // New objects for each row, so that a position saved by one row cannot reach the next.
        TSavedToolPosition saved;
        TToolMessageMatch match;
        const TPatternResult result = MatchMessagePattern(row.line, row.pattern, saved, match);
        EXPECT_EQ(result, row.result);
        if (result != TPatternResult::Matched) {
            continue;
        }
        EXPECT_EQ(match.file, row.file);
        EXPECT_EQ(match.message, row.message);
        EXPECT_EQ(match.firstLine, row.firstLine);
        EXPECT_EQ(match.firstColumn, row.firstColumn);
        // Without a capture for the last line or column, the last position equals the first, as in
        // 12, 0, 12, 0.
        EXPECT_EQ(match.lastLine, row.lastLine);
        EXPECT_EQ(match.lastColumn, row.lastColumn);
    }
}

TEST(ToolMessagePattern, APositionLineIsSavedForTheLinesAfterIt) {
    // The first alternative ends in $MSGENDROW, which stores the line number instead of reporting
    // a message. The second ends in $MSGENDPOPROW, which takes the stored number for its own
    // message.
    const std::string pattern = "At line $FIRROW$MSGENDROW  $ERRMSG$MSGENDPOPROW";
    TSavedToolPosition saved;
    TToolMessageMatch match;
    // The result is NoMatch although the pattern fitted: the line only sets the saved position, so
    // callers must keep that object even when nothing matched.
    EXPECT_EQ(MatchMessagePattern("At line 42", pattern, saved, match), TPatternResult::NoMatch);
    EXPECT_EQ(saved.firstLine, 42);
    EXPECT_EQ(MatchMessagePattern("  bad thing", pattern, saved, match), TPatternResult::Matched);
    EXPECT_EQ(match.message, "bad thing");
    EXPECT_EQ(match.firstLine, 42);
    EXPECT_EQ(match.lastLine, 42);
}

// A number field of blanks keeps the last number read on the line, also when an alternative
// before the matching one read it.
TEST(ToolMessagePattern, ABlankNumberKeepsTheLastNumberOfTheLine) {
    struct TRow {
        const char* name;
        const char* pattern;
        std::uint16_t firstLine;
        std::uint16_t lastLine;
    };
    // All rows read the line "a 7 b ( ) msg", where the field in brackets is blank. In the first
    // row $FIRROW has read 7, so the blank last line becomes 7. In the second the first
    // alternative reads 7 and then fails at the bracket, but the 7 remains for the next one. In
    // the third the 7 is matched as literal text, no number has been read, and the result is 0.
    const TRow rows[] = {
        {"same_alternative", "a $FIRROW b ($LASROW) $ERRMSG", 7, 7},
        {"failed_alternative_before", "a $FIRROW b $LASROW z$MSGENDa 7 b ($FIRROW) $ERRMSG", 7, 7},
        {"no_number_before", "a 7 b ($FIRROW) $ERRMSG", 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TSavedToolPosition saved;
        TToolMessageMatch match;
        ASSERT_EQ(MatchMessagePattern("a 7 b ( ) msg", row.pattern, saved, match),
                  TPatternResult::Matched);
        EXPECT_EQ(match.firstLine, row.firstLine);
        EXPECT_EQ(match.lastLine, row.lastLine);
        EXPECT_EQ(match.message, "msg");
    }
}

TEST(ToolMessagePattern, RadixNumbers) {
    struct TRow {
        const char* name;
        const char* text;
        bool ok;
        std::int64_t value;
    };
    // The last letter gives the base: B is 2, C is 8, D is 10 and H is 16. So 17C is 8 + 7 = 15,
    // and 101B is 5 although B is also a hexadecimal digit. A digit too large for its base, a
    // lower-case letter or a value beyond 32 bits makes the parse fail.
    const TRow rows[] = {{"decimal", " 12", true, 12},
                         {"binary", "101B", true, 5},
                         {"octal", "17C", true, 15},
                         {"hex", "-1FH", true, -31},
                         {"suffix_d", "9D", true, 9},
                         {"digit_over_radix", "12B", false, 0},
                         {"lower_case", "1fh", false, 0},
                         {"blank_inside", "1 2", false, 0},
                         {"max", "2147483647", true, 2147483647},
                         {"min", "-2147483648", true, -2147483648LL},
                         {"overflow", "2147483648", false, 0},
                         {"sign_only", "-", false, 0},
                         {"blanks_only", "   ", true, 77}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The start value shows what a text of blanks does: the parse succeeds but leaves the
        // value as it was, 77. This is how a blank field can keep an earlier number.
        std::int64_t value = 77;
        TRadixKind kind = TRadixKind::None;
        EXPECT_EQ(ParseRadixNumber(row.text, value, kind), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
        }
    }
}

// Lines avr-gcc 5.4 wrote for a missing header, an undeclared name, an unused variable and a
// missing function, matched by the shipped compiler tool's patterns.
TEST(ToolMessagePattern, ShippedAvrGccPatternsReadRealOutput) {
    const TLines lines = SplitLines(
        ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/../../data/Config/KS/Tools/AVR GCC.tol"));
    int cursor = 0;
    // The search leaves the cursor at the section, and the reader below continues from there, so
    // the two calls must stay in this order. The assertion ends the test if the section is
    // missing.
    ASSERT_TRUE(FindSection(lines, cursor, "ToolInfo"));
    const TToolEntry gcc = ReadToolDescription(lines, cursor, "AVR GCC.tol");
    struct TRow {
        const char* line;
        // Points into the tool description read above, which must outlive the rows.
        const std::string* pattern;
        const char* file;
        int lineNumber;
        int column;
        const char* message;
    };
    // The error pattern serves two shapes of line: the compiler's, with line and column, and the
    // linker's, which has neither. For the linker, everything before the message words becomes the
    // file, and both numbers stay 0.
    const TRow rows[] = {
        {"f.c:1:21: fatal error: missing.h: No such file or directory", &gcc.msgFat, "f.c", 1, 21,
         "missing.h: No such file or directory"},
        {"e.c:1:28: error: \xE2\x80\x98x\xE2\x80\x99 undeclared (first use in this function)",
         &gcc.msgErr, "e.c", 1, 28,
         "\xE2\x80\x98x\xE2\x80\x99 undeclared (first use in this function)"},
        {"e.c:1:18: warning: unused variable \xE2\x80\x98u\xE2\x80\x99 [-Wunused-variable]",
         &gcc.msgWar, "e.c", 1, 18,
         "unused variable \xE2\x80\x98u\xE2\x80\x99 [-Wunused-variable]"},
        {"e.c:1:28: note: each undeclared identifier is reported only once", &gcc.msgHin, "e.c", 1,
         28, "each undeclared identifier is reported only once"},
        {"l.c:(.text+0x8): undefined reference to `h'", &gcc.msgErr, "l.c:(.text+0x8)", 0, 0,
         "`h'"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.line);
        TSavedToolPosition saved;
        TToolMessageMatch match;
        // Assert rather than expect, because the fields of the match mean nothing when the pattern
        // did not fit.
        ASSERT_EQ(MatchMessagePattern(row.line, *row.pattern, saved, match),
                  TPatternResult::Matched);
        EXPECT_EQ(match.file, row.file);
        EXPECT_EQ(match.firstLine, row.lineNumber);
        EXPECT_EQ(match.firstColumn, row.column);
        EXPECT_EQ(match.message, row.message);
    }
    // A warning is no error, and the compiler's closing words are no message.
    TSavedToolPosition saved;
    TToolMessageMatch match;
    EXPECT_EQ(
        MatchMessagePattern("e.c:2:1: warning: suggest parentheses", gcc.msgErr, saved, match),
        TPatternResult::NoMatch);
    EXPECT_EQ(MatchMessagePattern("compilation terminated.", gcc.msgFat, saved, match),
              TPatternResult::NoMatch);
}

} // namespace
} // namespace ds
