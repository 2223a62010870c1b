/*
 * Checks how two generations of a text file are compared, with tables of small texts and the
 * result expected for each. The result is 0 for equal texts, 1 when the differences found were
 * accepted by the step passed in, and 2 otherwise. A record, set up with InitStampLines for one
 * file name before the comparison, carries the known time stamp lines to that step. The extended
 * record also collects the changes between two generations, and the last test runs the same
 * comparison on real files.
 */
#include "codegen/cmp_txt_files.h"

#include "platform/file_system.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// Numbered distinct lines "prefix0", "prefix1"...
TLines Numbered(std::string_view prefix, int count) {
    TLines lines;
    for (int k = 0; k < count; ++k) {
        lines.push_back(std::string(prefix) + std::to_string(k));
    }
    return lines;
}

// Builds long texts from shared pieces; a braced part such as {"x", "y"} is a piece of two lines,
// and {""} adds one empty line.
TLines Join(std::initializer_list<TLines> parts) {
    TLines all;
    for (const TLines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One comparison of a with b; expected is the result with AcceptKnownStampLine as the step.
struct TNormalRow {
    const char* name;
    TLines a;
    TLines b;
    bool trim;
    TStampLineList stamps;
    int expected;
};

TEST(CmpTxtFiles, ComparesToleratingOnlyMarkedTimeStampLines) {
    const TLines text{"/* Cpu.c */", "/* Generated: 10:00 */", "int x;", "  int y;\t"};
    const TLines newer{"/* Cpu.c */", "/* Generated: 11:30 */", "int x;", "  int y;\t"};
    // Line numbers count from 0, so 1 marks the "Generated" line. The matching entry comes second
    // and differs in case from "Cpu.c", so the lookup must pass over other files and ignore case.
    const TStampLineList cpuStamp{{"Other.c", 1}, {"CPU.C", 1}};
    // An accepted stamp line does not hide a later difference: with "int z;" further down the
    // result is 2, not 1. An extra empty line at the end counts as a difference too, and trimming
    // leaves blanks inside a line alone.
    const std::vector<TNormalRow> rows = {
        {"equal", text, text, false, {}, 0},
        {"both_empty", {}, {}, false, {}, 0},
        {"time_stamp_line_only", text, newer, false, cpuStamp, 1},
        {"unmarked_difference", text, newer, false, {}, 2},
        {"stamp_of_another_file", text, newer, false, {{"Other.c", 1}}, 2},
        {"stamp_at_another_line", text, newer, false, {{"Cpu.c", 2}}, 2},
        {"stamp_and_another_difference",
         text,
         {"/* Cpu.c */", "/* Generated: 11:30 */", "int x;", "int z;"},
         false,
         cpuStamp,
         2},
        {"extra_last_line", text, Join({text, {""}}), false, {}, 2},
        {"missing_last_line", Join({text, {"int z;"}}), text, false, {}, 2},
        {"trimmed_blanks_equal",
         text,
         {"/* Cpu.c */ ", "/* Generated: 10:00 */", "\tint x;", "int y;"},
         true,
         {},
         0},
        {"untrimmed_blanks_differ",
         text,
         {"/* Cpu.c */ ", "/* Generated: 10:00 */", "int x;", "  int y;\t"},
         false,
         {},
         2},
        {"trim_keeps_inner_blanks", {"int  x;"}, {"int x;"}, true, {}, 2},
    };
    for (const TNormalRow& row : rows) {
        SCOPED_TRACE(row.name);
        TApproveCmpTxtFilesChanges_StampLinesRec record;
        InitStampLines(record, &row.stamps, "Cpu.c");
        EXPECT_EQ(CompareLines(row.a, row.b, row.trim, &record, &AcceptKnownStampLine),
                  row.expected);
        // Without a step every difference counts.
        EXPECT_EQ(CompareLines(row.a, row.b, row.trim, nullptr, nullptr),
                  row.expected == 1 ? 2 : row.expected);
    }
}

TEST(CmpTxtFiles, FindsTheFirstEntryOfTheFileIgnoringCase) {
    // Index 1 is expected although "cpu.h" at index 2 has the exact spelling of neither the query
    // nor its first match: the first entry equal without regard to case wins. -1 stands for no
    // entry, and a null list is treated the same way.
    const TStampLineList lines{{"a.c", 3}, {"CPU.H", 0}, {"cpu.h", 7}};
    TApproveCmpTxtFilesChanges_StampLinesRec record;
    InitStampLines(record, &lines, "Cpu.h");
    EXPECT_EQ(record.FirstIndex, 1);
    InitStampLines(record, &lines, "b.c");
    EXPECT_EQ(record.FirstIndex, -1);
    InitStampLines(record, nullptr, "a.c");
    EXPECT_EQ(record.FirstIndex, -1);
}

TEST(CmpTxtFiles, RefusesANegativeChange) {
    // The second and third arguments must not be negative; Position is taken from the second one,
    // and a new change starts with State 0.
    EXPECT_THROW(TFileChange(1, -1, 2), std::runtime_error);
    EXPECT_THROW(TFileChange(1, 0, -2), std::runtime_error);
    const TFileChange change(2, 4, 3);
    EXPECT_EQ(change.State, 0);
    EXPECT_EQ(change.Position, 4u);
}

// In the expected changes kind 0 is a modified block, 1 added lines and 2 removed lines. Positions
// count from 0 in the old text. In "two_places" the old text has 5 head lines, "x" at 5 and 30
// tail lines, so "y" is at 36, while its replacement "z" is at 35 in the new text.
struct TChangeRow {
    const char* name;
    TLines oldText;
    TLines newText;
    int expected;
    // kind, position, count of each recorded change
    std::vector<std::array<int, 3>> changes;
};

TEST(CmpTxtFiles, RecordsGeneratorChangesBetweenTwoGenerations) {
    const TLines head = Numbered("head", 5);
    const TLines tail = Numbered("tail", 30);
    // A coincidental one-line match nearer than the true resynchronisation.
    TLines decoy = Numbered("new", 3);
    // The new text now reads new0, tail0, new2, tail0, tail1 and so on. The match at the decoy
    // lasts one line, the one three lines in lasts 30, so three added lines are expected, not one.
    decoy[1] = tail[0];
    // Alternating lines: dropping the first line of a matches b both ways; the first
    // orientation (a ahead) is tried first.
    TLines alternating;
    for (int k = 0; k < 40; ++k) {
        alternating.push_back(k % 2 == 0 ? "a" : "b");
    }
    // Blocks of unequal length are split: one line replaced by three gives one modified and two
    // added lines, both recorded at the block's start, 5. The last rows fix the search limit: 128
    // added lines are still bridged, but with 129 the result is 2 and nothing is recorded.
    const std::vector<TChangeRow> rows = {
        {"equal", Join({head, tail}), Join({head, tail}), 0, {}},
        {"ten_new_lines",
         Join({head, tail}),
         Join({head, Numbered("m", 10), tail}),
         1,
         {{1, 5, 10}}},
        {"ten_removed_lines",
         Join({head, Numbered("m", 10), tail}),
         Join({head, tail}),
         1,
         {{2, 5, 10}}},
        {"two_modified_lines",
         Join({head, {"x", "y"}, tail}),
         Join({head, {"p", "q"}, tail}),
         1,
         {{0, 5, 2}}},
        {"one_modified_two_added",
         Join({head, {"x"}, tail}),
         Join({head, {"p", "q", "r"}, tail}),
         1,
         {{0, 5, 1}, {1, 5, 2}}},
        {"one_modified_two_removed",
         Join({head, {"p", "q", "r"}, tail}),
         Join({head, {"x"}, tail}),
         1,
         {{0, 5, 1}, {2, 5, 2}}},
        {"two_places",
         Join({head, {"x"}, tail, {"y"}, head}),
         Join({head, tail, {"z"}, head}),
         1,
         {{2, 5, 1}, {0, 36, 1}}},
        {"longest_run_wins", Join({head, tail}), Join({head, decoy, tail}), 1, {{1, 5, 3}}},
        {"first_orientation_first",
         alternating,
         TLines(alternating.begin() + 1, alternating.end()),
         1,
         {{2, 0, 1}}},
        {"resynchronised_at_128",
         Join({head, tail}),
         Join({head, Numbered("m", 128), tail}),
         1,
         {{1, 5, 128}}},
        {"nothing_equal_within_128",
         Join({head, tail}),
         Join({head, Numbered("m", 129), tail}),
         2,
         {}},
        {"nothing_equal_after", Join({head, tail}), Join({head, Numbered("m", 20)}), 2, {}},
    };
    for (const TChangeRow& row : rows) {
        SCOPED_TRACE(row.name);
        TApproveCmpTxtFilesChangesEx_StampLinesRec record;
        // With no stamp list, no difference can pass as a time stamp, so a result of 1 here comes
        // from recorded changes.
        InitStampLines(record, nullptr, "Cpu.c");
        EXPECT_EQ(CompareLines(row.oldText, row.newText, false, &record, &RecordGeneratedChange),
                  row.expected);
        std::vector<std::array<int, 3>> recorded;
        for (const TFileChange& c : record.Changes) {
            // The casts avoid narrowing conversions, which C++ does not allow in a brace list.
            recorded.push_back({c.Kind, static_cast<int>(c.Position), static_cast<int>(c.Count)});
        }
        EXPECT_EQ(recorded, row.changes);
    }
}

TEST(CmpTxtFiles, RecordsNoChangeAtATimeStampLine) {
    const TLines oldText = Join({{"/* 10:00 */"}, Numbered("line", 5)});
    const TLines newText = Join({{"/* 11:30 */"}, Numbered("line", 5)});
    const TStampLineList stamps{{"Cpu.c", 0}};
    TApproveCmpTxtFilesChangesEx_StampLinesRec record;
    InitStampLines(record, &stamps, "Cpu.c");
    EXPECT_EQ(CompareLines(oldText, newText, false, &record, &RecordGeneratedChange), 1);
    EXPECT_TRUE(record.Changes.empty());
}

// RecordGeneratedChange has nowhere to store a change in the plain record or without a record. The
// difference must then count as 2 and not be accepted unrecorded.
TEST(CmpTxtFiles, RecordingNeedsTheExtendedRecord) {
    const TLines a{"x", "same"};
    const TLines b{"y", "same"};
    TApproveCmpTxtFilesChanges_StampLinesRec plain;
    EXPECT_EQ(CompareLines(a, b, false, &plain, &RecordGeneratedChange), 2);
    EXPECT_EQ(CompareLines(a, b, false, nullptr, &RecordGeneratedChange), 2);
}

// Trimming is requested for each row, yet a blank more makes "bytes_differ_in_a_blank" return 2,
// because that record has no entry for the file. With an entry the lines are compared, so
// "blanks_trimmed" returns 0.
TEST(CmpTxtFiles, ComparesGeneratedFiles) {
    struct TRow {
        const char* name;
        const char* old; // nullptr: no old file
        const char* now;
        bool stampEntry; // the record knows line 1 of the file as a time stamp
        int expected;
    };
    const std::vector<TRow> rows = {
        {"old_file_missing", nullptr, "a\n", true, 2},
        {"bytes_equal", "a\nb\n", "a\nb\n", false, 0},
        {"bytes_differ_in_a_blank", "a\nb\n", "a \nb\n", false, 2},
        {"bytes_differ_at_the_stamp", "a\n1\n", "a\n2\n", false, 2},
        {"stamp_line_tolerated", "a\n1\n", "a\n2\n", true, 1},
        {"blanks_trimmed", "a\n1\n", " a\n1\n", true, 0},
        {"other_line_differs", "a\n1\n", "b\n1\n", true, 2},
        {"line_added", "a\n1\n", "a\n1\nc\n", true, 2},
    };
    test::TTestFolder folder;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string oldFile = folder.File(std::string(row.name) + ".c");
        const std::string newFile = folder.File(std::string(row.name) + ".tmp");
        WriteFileAtomic(newFile, row.now);
        if (row.old != nullptr) {
            WriteFileAtomic(oldFile, row.old);
        }
        const TStampLineList stamps = {{row.stampEntry ? std::string(row.name) + ".c" : "x.c", 1}};
        TApproveCmpTxtFilesChanges_StampLinesRec record;
        InitStampLines(record, &stamps, std::string(row.name) + ".c");
        TLines lines;
        EXPECT_EQ(CompareGeneratedFile(newFile, oldFile, &lines, &record, true), row.expected);
        // The lines handed back are those of the new file; they are checked just where an old file
        // existed to compare with.
        if (row.old != nullptr) {
            EXPECT_EQ(lines, SplitLines(row.now));
        }
    }
}

} // namespace
} // namespace ds
