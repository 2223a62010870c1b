/*
 * Each test hands a left and a right list of lines to a TFileCompare, checks whether the
 * comparison succeeded, and then asks it about single lines by side and zero-based index.
 * LineState tells how a line is marked, Partner which line of the other text it is paired with,
 * and FindDifference where a search from a caret line stops. Text and Unique supply the long
 * unchanged surroundings, and the last test calls the line and character helpers LineDistance and
 * AlignChars directly.
 */
#include "editor/file_compare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A line unlike any other: every line of the made-up texts differs in many characters.
std::string Unique(int n) {
    // The factor 7919 has no common divisor with 10007, so numbers below 10007 all give different
    // statement names: 1 gives statement_7919, 2 gives 15838 % 10007 = statement_5831. The product
    // still fits a 32-bit int for the thousand lines used here.
    return "statement_" + std::to_string(n * 7919 % 10007) + " = compute(" + std::to_string(n) +
           ", table[" + std::to_string(n % 13) + "]);";
}

std::vector<std::string> Text(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(Unique(i));
    }
    return lines;
}

TEST(FileCompare, IndentationAloneIsNoDifference) {
    // The three pairs cover leading spaces, a leading tab against trailing blanks, and a blank
    // added on the right, so white space at either end of a line must not count.
    const TFileCompare cmp({"  int a;", "\tint b;", "return;"}, {"int a;", "int b;  ", " return;"});
    ASSERT_TRUE(cmp.Succeeded());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cmp.LineState(TCompareSide::Left, i).kind, TDiffLineKind::Equal);
        EXPECT_EQ(cmp.Partner(TCompareSide::Left, i), i);
    }
}

TEST(FileCompare, TenInsertedLinesInAThousandKeepTheRestMatched) {
    const std::vector<std::string> left = Text(1000);
    std::vector<std::string> right = left;
    std::vector<std::string> inserted;
    // The run of x grows from 3 to 12 characters, which keeps the ten inserted lines different
    // from one another as well as from the Unique lines.
    for (int i = 0; i < 10; ++i) {
        inserted.push_back("#pragma inserted block line " +
                           std::string(static_cast<std::size_t>(i + 3), 'x'));
    }
    right.insert(right.begin() + 500, inserted.begin(), inserted.end());
    const TFileCompare cmp(left, right);
    ASSERT_TRUE(cmp.Succeeded()) << cmp.Error();
    for (int r = 0; r < 1010; ++r) {
        SCOPED_TRACE(r);
        const bool isInserted = r >= 500 && r < 510;
        EXPECT_EQ(cmp.LineState(TCompareSide::Right, r).kind,
                  isInserted ? TDiffLineKind::Inserted : TDiffLineKind::Equal);
    }
    // Left lines before the insertion keep their index, and those from 500 on are pushed down by
    // ten, so 499 pairs with 499 and 500 with 510.
    for (int l = 0; l < 1000; ++l) {
        ASSERT_EQ(cmp.Partner(TCompareSide::Left, l), l < 500 ? l : l + 10) << l;
    }
    // Next Difference from the top finds the block; from its last line there is none further.
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Right, 0, false), 500);
    // A backward search enters the block 500..509 from below and stops on its last line, not its
    // first.
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Right, 600, true), 509);
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Right, 509, false), std::nullopt);
}

// Lines the other text has past the end of this one are a difference too: Next Difference stops
// on the line where this text ends (forward) or starts (backward), and beeps from there.
TEST(FileCompare, TextEndingBeforeTheOtherIsADifference) {
    const std::vector<std::string> left = Text(40);
    std::vector<std::string> appended = left;
    appended.insert(appended.end(), {"appended one;", "appended two;"});
    std::vector<std::string> prepended = left;
    prepended.insert(prepended.begin(), {"prepended one;", "prepended two;"});
    struct Row {
        const char* name;
        std::vector<std::string> right;
        int caretLine;
        bool backwards;
        std::optional<int> found;
    };
    const std::vector<Row> rows = {
        {"appended_from_the_top", appended, 0, false, 39},
        {"appended_from_the_last_line", appended, 39, false, std::nullopt},
        {"prepended_from_the_bottom", prepended, 39, true, 0},
        {"prepended_from_the_first_line", prepended, 0, true, std::nullopt},
        {"same_length_from_the_top", left, 0, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFileCompare cmp(left, row.right);
        ASSERT_TRUE(cmp.Succeeded()) << cmp.Error();
        EXPECT_EQ(cmp.FindDifference(TCompareSide::Left, row.caretLine, row.backwards), row.found);
    }
}

// An empty text on either side makes the comparison fail with a message, even when both are empty
// and therefore equal. Line states must still be readable after the failure, with the lines marked
// Inserted.
TEST(FileCompare, EmptyTextFailsAndShowsEveryLineInserted) {
    struct Row {
        const char* name;
        std::vector<std::string> left, right;
    };
    const Row rows[] = {
        {"right_empty", {"a", "b"}, {}},
        {"left_empty", {}, {"a", "b"}},
        {"both_empty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFileCompare cmp(row.left, row.right);
        EXPECT_EQ(cmp.Error(), "Files are too different. Compare-by-content failed.");
        for (int i = 0; i < static_cast<int>(row.left.size()); ++i) {
            EXPECT_EQ(cmp.LineState(TCompareSide::Left, i).kind, TDiffLineKind::Inserted);
        }
    }
}

TEST(FileCompare, RestsOfVeryDifferentLengthFail) {
    // The first 20 lines agree, which leaves rests of 20 lines on the left and 30 unrelated ones
    // on the right. The common beginning is not enough to make the comparison succeed.
    std::vector<std::string> left = Text(40);
    std::vector<std::string> right(left.begin(), left.begin() + 20);
    for (int i = 0; i < 30; ++i) {
        right.push_back("zz" + std::to_string(i * 31) + " unrelated other text qq" +
                        std::to_string(i));
    }
    const TFileCompare cmp(left, right);
    EXPECT_FALSE(cmp.Succeeded());
}

TEST(FileCompare, ChangedLineMarksOnlyItsChangedCharacters) {
    std::vector<std::string> left = Text(30);
    std::vector<std::string> right = left;
    left[15] = "    counter = counter + step_size;";
    right[15] = "    counter = counter - step_size;";
    const TFileCompare cmp(left, right);
    ASSERT_TRUE(cmp.Succeeded());
    const TDiffLine state = cmp.LineState(TCompareSide::Left, 15);
    ASSERT_EQ(state.kind, TDiffLineKind::Changed);
    std::string marks;
    for (const bool changed : state.changedChars) {
        marks += changed ? '^' : ' ';
    }
    // The sign stands at index 22: 4 blanks, "counter", " = ", "counter" and one more blank come
    // before it, and the 11 characters of " step_size;" follow. The marks must cover the whole
    // line of 34 characters.
    EXPECT_EQ(marks, std::string(22, ' ') + "^" + std::string(11, ' '));
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Left, 0, false), 15);
    // Starting on the changed line itself, the search looks beyond it and finds nothing, so
    // repeating the command does not stick to the same line.
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Left, 15, false), std::nullopt);
    EXPECT_EQ(cmp.FindDifference(TCompareSide::Left, 29, true), 15);
    EXPECT_EQ(cmp.PartnerColumn(TCompareSide::Left, 15, 10), 10);
}

TEST(FileCompare, ChangedBlockIsAlignedByLikeness) {
    // Four left lines, 30 to 33, face three right lines, 30 to 32. Pairing by position would join
    // left 32 with the led_toggle line; pairing by likeness leaves left 32 alone and joins left 33
    // with right 32.
    std::vector<std::string> left = Text(60);
    std::vector<std::string> right = left;
    // Three lines changed a little, one removed from the middle of them.
    left[30] = "    uart_send(buffer, length);";
    left[31] = "    timer_start(TIMER0, 1000);";
    left[32] = "    completely_different_call_here();";
    left[33] = "    led_toggle(LED_GREEN);";
    right[30] = "    uart_send(buffer, len);";
    right[31] = "    timer_start(TIMER1, 1000);";
    right[32] = "    led_toggle(LED_RED);";
    right.erase(right.begin() + 33);
    const TFileCompare cmp(left, right);
    ASSERT_TRUE(cmp.Succeeded());
    EXPECT_EQ(cmp.Partner(TCompareSide::Left, 30), 30);
    EXPECT_EQ(cmp.Partner(TCompareSide::Left, 31), 31);
    // Inserted means a line without a partner on whichever side it stands, so a line found only in
    // the left text gets this kind too.
    EXPECT_EQ(cmp.LineState(TCompareSide::Left, 32).kind, TDiffLineKind::Inserted);
    EXPECT_EQ(cmp.Partner(TCompareSide::Left, 33), 32);
    EXPECT_EQ(cmp.LineState(TCompareSide::Left, 33).kind, TDiffLineKind::Changed);
    // Below the block the right text is one line shorter, hence 34 pairs with 33.
    EXPECT_EQ(cmp.Partner(TCompareSide::Left, 34), 33);
}

TEST(FileCompare, LineDistanceAndCharAlignment) {
    EXPECT_EQ(LineDistance("", ""), 0);
    EXPECT_EQ(LineDistance("a", ""), FarLineDistance);
    // Long identical lines score below zero, not zero, so they rank as closer than two empty
    // lines.
    EXPECT_LT(LineDistance(std::string(60, 'a'), std::string(60, 'a')), 0);
    EXPECT_EQ(LineDistance("abcdef", "uvwxyz"), FarLineDistance);
    std::vector<int> mapA;
    std::vector<int> mapB;
    // The map for the second text is passed before the map for the first.
    const auto aligned = AlignChars("abcXdef", "abcdef", mapB, mapA);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->blocks, 1);
    EXPECT_EQ(aligned->unmatched, 1);
    // Each map has one entry more than its text has characters, for the position after the end.
    // The extra X at 3 and the d after it both map to 3, and the end, 7, maps to 6.
    EXPECT_EQ(mapA, (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 6}));
    // Position 3 of the shorter text maps to 3, in front of the X, although the matching d stands
    // at 4; the shift by one begins with the next position.
    EXPECT_EQ(mapB, (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
}

} // namespace
} // namespace ds
