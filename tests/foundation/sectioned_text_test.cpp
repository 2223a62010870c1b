/*
 * Checks the line-based text format made of "[Name]" sections, "Name=value" fields and ";"
 * comments. Writers append lines to a list, and readers walk over the lines with a cursor, the
 * index from 0 of the next line to read. A successful read moves the cursor behind what it took,
 * while an absent field gives the default and leaves the cursor alone, so fields and sections must
 * be read in the order they were written. The tests set the cursor back wherever a read has to
 * start afresh. Values of several lines depend on backslashes, which most of the later tests
 * follow through writing, reading and skipping.
 */
#include "foundation/sectioned_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

TEST(SectionedText, SplitsLfAndCrLfAndJoinsWithLf) {
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (TLines{"a", "b", "c"}));
    // The empty line in the middle is kept, but the final LF ends "b" and starts no further line.
    EXPECT_EQ(SplitLines("a\n\nb\n"), (TLines{"a", "", "b"}));
    // A CR is removed only right before an LF; the one between "a" and "b" belongs to the line.
    EXPECT_EQ(SplitLines("a\rb\r\n"), (TLines{"a\rb"}));
    EXPECT_TRUE(SplitLines("").empty());
    EXPECT_EQ(JoinLines({"[S]", "", "A=1"}), "[S]\n\nA=1\n");
    // Joined a piece at a time, past the room the first piece took.
    std::string joined;
    AppendJoinedLines(joined, {"[S]"});
    AppendJoinedLines(joined, {});
    AppendJoinedLines(joined, {"", std::string(100, 'A')});
    EXPECT_EQ(joined, JoinLines({"[S]", "", std::string(100, 'A')}));
}

// A text is measured against its bounds before it is split: the first bound passed is named
// with its line (none for the size); a CR before the LF is no byte of the line, and a final LF
// starts no further line.
TEST(SectionedText, FindsTheFirstBoundATextPasses) {
    // In order: 12 bytes for the whole text, 3 lines, and 4 bytes for a line.
    const TTextFileBounds bounds{12, 3, 4};
    struct TRow {
        const char* name;
        std::string text;
        int line; // -1: within the bounds
        const char* reason;
    };
    const TRow rows[] = {
        {"within", "abcd\r\nef\ng\n", -1, ""},
        {"empty", "", -1, ""},
        {"size_at_bound", "abcd\nabcd\nab", -1, ""},
        {"size_past_bound", "abcd\nabcd\nabc", 0, "the text is larger than 12 bytes"},
        {"one_line_too_many", "a\nb\nc\nd", 4, "the text has more than 3 lines"},
        {"final_feed_is_no_line", "a\nb\nc\n", -1, ""},
        {"empty_lines_count", "\n\n\n\n", 4, "the text has more than 3 lines"},
        {"long_line", "ab\nabcde\n", 2, "the line is longer than 4 bytes"},
        {"long_last_line", "ab\nabcde", 2, "the line is longer than 4 bytes"},
        {"carriage_return_not_counted", "abcd\r\n", -1, ""},
        {"lone_carriage_return_counted", "abcd\r", 1, "the line is longer than 4 bytes"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TBoundBreach> breach = FindBoundBreach(row.text, bounds);
        ASSERT_EQ(breach.has_value(), row.line >= 0);
        if (breach) {
            EXPECT_EQ(breach->line, row.line);
            EXPECT_EQ(breach->reason, row.reason);
        }
    }
}

// The index over a text's bytes gives the lines SplitLines gives, wherever the line ends fall
// against the eight-byte words it scans.
TEST(SectionedText, LineIndexGivesTheLinesOfSplitLines) {
    // Nine line feeds in a row reach beyond one eight-byte word. The last text holds 0x8a and
    // 0x0b, each a single bit away from the line feed 0x0a, which a search over whole words must
    // not take for a line end.
    std::vector<std::string> texts{"",
                                   "\n",
                                   "\r\n",
                                   "a",
                                   "a\r",
                                   "a\rb\r\n",
                                   "a\n\nb\n",
                                   "\n\n\n\n\n\n\n\n\n",
                                   "[S]\r\nA=1",
                                   "x\r\r\n\ry\n",
                                   "\x8a\x0b\n\xff\n"};
    std::string mixed;
    // Line lengths run from 0 to 18 over and over and every third line ends in CR LF, so that the
    // line ends fall at many different offsets within a word.
    for (int i = 0; i < 200; ++i) {
        mixed += std::string(std::size_t(i % 19), char('a' + i % 26));
        mixed += i % 3 == 0 ? "\r\n" : "\n";
    }
    texts.push_back(mixed);
    texts.push_back(mixed + "tail");
    for (const std::string& text : texts) {
        const TLines expected = SplitLines(text);
        const TLineIndex index(text);
        // The sizes must agree before the loop below, which indexes both by the same number.
        ASSERT_EQ(index.size(), expected.size()) << text;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(index[i], expected[i]) << text << " line " << i;
        }
    }
}

// The readers read an index over the bytes as they read the list of lines.
TEST(SectionedText, ReadersReadALineIndexAsTheLines) {
    const std::string text = "; head\r\n[Sec]\r\nA=1\r\n\r\nT=x\\\r\ny\r\nB=Yes\r\n[Next]\r\nC=3";
    const TLines lines = SplitLines(text);
    const TLineIndex index(text);
    // Both kinds of source go through the same view type, so one body of checks serves the list
    // and the index.
    for (const TLinesView view : {TLinesView(lines), TLinesView(index)}) {
        int cursor = 0;
        EXPECT_TRUE(FindSection(view, cursor, "Sec"));
        EXPECT_EQ(ReadIntField(view, cursor, "A", 0), 1);
        // The value is stored as "T=x\" and "y"; the backslash at the line end stands for the
        // break, which is read back as CR LF.
        EXPECT_EQ(ReadTextField(view, cursor, "T", ""), "x\r\ny");
        EXPECT_TRUE(ReadBoolField(view, cursor, "B", false));
        // "C" exists, but in [Next]. The search stops at that header and leaves the cursor, so
        // NextSectionName can still find it.
        EXPECT_EQ(ReadStrField(view, cursor, "C", "absent"), "absent");
        EXPECT_EQ(NextSectionName(view, cursor), "Next");
        EXPECT_EQ(ReadStrField(view, cursor, "C", ""), "3");
        // The text has nine lines, so the cursor now stands one past the last.
        EXPECT_EQ(cursor, 9);
    }
}

TEST(SectionedText, KeepsCursorWhenFieldIsAbsent) {
    const TLines text{"[Sec]", "A=1", "; note", "", "C=3", "[Next]", "B=2"};
    int cursor = 1;
    // "B" comes only after [Next], so it does not belong to the section being read.
    EXPECT_EQ(ReadStrField(text, cursor, "B", "dflt"), "dflt");
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(ReadStrField(text, cursor, "A", ""), "1");
    EXPECT_EQ(cursor, 2);
    // Comments and empty lines are passed over, and an absent optional field costs nothing.
    EXPECT_EQ(ReadInt64Field(text, cursor, "Opt", 7), 7);
    EXPECT_EQ(ReadInt64Field(text, cursor, "C", 0), 3);
    EXPECT_EQ(cursor, 5);
}

TEST(SectionedText, FieldNamesAreCaseSensitiveAndNeedMoreThanTheName) {
    const TLines text{"name=x", "Name=", "Name=y"};
    int cursor = 0;
    // "Name=" with nothing behind is an empty string, not the default.
    EXPECT_EQ(ReadStrField(text, cursor, "Name", "d"), "");
    EXPECT_EQ(cursor, 2);
    cursor = 0;
    EXPECT_EQ(ReadInt64Field(text, cursor, "Name", 5), 5);
    EXPECT_EQ(cursor, 1);
    EXPECT_FALSE(IsFieldAt({"Name"}, 0, "Name"));
}

TEST(SectionedText, FindsSectionsOnlyInWrittenOrder) {
    const TLines text{"; header", "[First]", "A=1", "[Second]", "B=2", "", "[_end_]"};
    int cursor = 0;
    // The search looks only as far as the next header. That is [First], so a section further on is
    // not found until the ones before it have been read.
    EXPECT_FALSE(FindSection(text, cursor, "Second"));
    EXPECT_EQ(cursor, 0);
    EXPECT_TRUE(FindSection(text, cursor, "First"));
    EXPECT_EQ(cursor, 2);
    EXPECT_TRUE(FindSection(text, cursor, "Second"));
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(ReadInt64Field(text, cursor, "B", 0), 2);
    // The search never goes back, so a section already passed is out of reach.
    EXPECT_FALSE(FindSection(text, cursor, "First"));
    EXPECT_TRUE(FindSection(text, cursor, "_end_"));
    // At the closing section every field reader gives its default.
    cursor = 6;
    EXPECT_EQ(ReadStrField(text, cursor, "B", "d"), "d");
    EXPECT_FALSE(FindSection(text, cursor, "Other"));
    EXPECT_EQ(cursor, 6);
}

TEST(SectionedText, FieldAfterNextSectionIsNotFound) {
    const TLines text{"[A]", "X=1", "[B]", "Y=2"};
    int cursor = 1;
    // The header [B] ends the search, even though "Y" stands right behind it.
    EXPECT_EQ(ReadStrField(text, cursor, "Y", "none"), "none");
    EXPECT_EQ(cursor, 1);
    // Without a closing section an absent field of the last section still keeps the cursor.
    cursor = 3;
    EXPECT_EQ(ReadStrField(text, cursor, "Z", "none"), "none");
    EXPECT_EQ(ReadStrField(text, cursor, "Y", ""), "2");
}

TEST(SectionedText, SectionQueries) {
    const TLines text{"; c", "", "[A]", "x", "[]", "[B]", "[Stop]", "[C]"};
    EXPECT_TRUE(IsSectionAt(text, 0));
    EXPECT_TRUE(IsSectionAt(text, 4));
    EXPECT_FALSE(IsSectionAt(text, 3));
    int cursor = 3;
    EXPECT_EQ(NextSectionName(text, cursor), "B"); // "[]" is too short to be a header here
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(NextSectionName(text, cursor), "Stop");
    EXPECT_EQ(NextSectionName(text, cursor), "C");
    // When no header is left the name is empty and the cursor goes to the end of the text, 8.
    EXPECT_EQ(NextSectionName(text, cursor), "");
    EXPECT_EQ(cursor, 8);

    cursor = 0;
    // Unlike FindSection this passes over other sections on its way, until the limit or the stop
    // section ends the search.
    EXPECT_TRUE(FindSectionUntil(text, cursor, "B", 128, "Stop"));
    EXPECT_EQ(cursor, 6);
    cursor = 0;
    // [Stop] stands before [C], so the search fails and the cursor stays where it was.
    EXPECT_FALSE(FindSectionUntil(text, cursor, "C", 128, "Stop"));
    EXPECT_EQ(cursor, 0);
    EXPECT_FALSE(FindSectionUntil(text, cursor, "B", 1, "Stop"));
    EXPECT_EQ(cursor, 0);

    cursor = 0;
    // Running out of lines while skipping throws here instead of leaving the cursor at the end.
    EXPECT_THROW(SkipCommentLines({"; only", ""}, cursor, true), std::runtime_error);
    cursor = 0;
    SkipCommentLines({"; c", "", "x"}, cursor, false);
    // With false the comment is passed but the empty line after it is not.
    EXPECT_EQ(cursor, 1);
}

TEST(SectionedText, ReadsIntegers) {
    struct Row {
        const char* name;
        const char* value;
        std::int64_t expected;
        int cursorAfter;
    };
    // Blanks are accepted before the number but not after it. Sixteen hex digits F fill all 64
    // bits and give -1, whereas a decimal number one above the largest signed value is refused. A
    // refused value gives the default -9 and leaves the cursor on the line, as cursorAfter 0
    // shows.
    const Row rows[] = {
        {"decimal", "42", 42, 1},
        {"leading_blanks_and_sign", "  -17", -17, 1},
        {"hex_prefix", "0x10", 16, 1},
        {"dollar_hex", "$ff", 255, 1},
        {"hex_wraps_to_signed", "$FFFFFFFFFFFFFFFF", -1, 1},
        {"trailing_garbage", "12abc", -9, 0},
        {"trailing_blank", "12 ", -9, 0},
        {"empty", "", -9, 0},
        {"decimal_overflow", "9223372036854775808", -9, 0},
        {"int64_min", "-9223372036854775808", INT64_MIN, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines text{std::string("N=") + row.value};
        int cursor = 0;
        EXPECT_EQ(ReadInt64Field(text, cursor, "N", -9), row.expected);
        EXPECT_EQ(cursor, row.cursorAfter);
    }
}

TEST(SectionedText, Int32ReadersTruncateOrRefuse) {
    const TLines text{"N=4294967297"};
    int cursor = 0;
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. This reader cuts the value silently, while
    // the IfAt form below throws for the same text.
    EXPECT_EQ(ReadIntField(text, cursor, "N", 0), 1);
    cursor = 0;
    EXPECT_THROW(
        {
            try {
                (void)ReadIntFieldIfAt(text, cursor, "N", 0);
            } catch (const std::runtime_error& e) {
                // The message is checked inside, and the exception is then thrown on so that
                // EXPECT_THROW sees it.
                EXPECT_STREQ(e.what(), "Range check error");
                throw;
            }
        },
        std::runtime_error);
    cursor = 0;
    // The next line is a header, so the reader gives its default and does not look behind it.
    EXPECT_EQ(ReadIntFieldIfAt({"[S]", "N=1"}, cursor, "N", 9), 9);
    EXPECT_EQ(ReadIntFieldIfAt({"; c", "", "N=-3"}, cursor, "N", 9), -3);
}

TEST(SectionedText, WritesIntegers) {
    TLines text;
    WriteInt64Field(text, "A", INT64_MIN);
    // The largest unsigned 32-bit number must not turn into -1 on its way through a signed type.
    WriteCardinalField(text, "B", 4294967295u);
    EXPECT_EQ(text, (TLines{"A=-9223372036854775808", "B=4294967295"}));
}

TEST(SectionedText, ReadsBooleans) {
    struct Row {
        const char* name;
        const char* line;
        bool expected;
        int cursorAfter;
    };
    // The default passed below is true, so a false in the unknown rows comes from the word and not
    // from the default. Such a word also leaves the cursor on its line, so the cursor is the only
    // sign that the value was not understood.
    const Row rows[] = {
        {"yes_with_blanks", "B=  yes ", true, 1},
        {"upper_no", "B=NO", false, 1},
        {"one", "B=1", true, 1},
        {"zero", "B=0", false, 1},
        {"unknown_word_is_false_not_default", "B=maybe", false, 0},
        {"true_is_unknown", "B=true", false, 0},
        {"absent_gives_default", "C=no", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines text{row.line};
        int cursor = 0;
        EXPECT_EQ(ReadBoolField(text, cursor, "B", true), row.expected);
        EXPECT_EQ(cursor, row.cursorAfter);
    }
    // A bare value line is not trimmed.
    int cursor = 0;
    // With an empty name the whole line is the value. " yes" counts as an unknown word because of
    // its blank, which gives false and not the default.
    EXPECT_FALSE(ReadBoolField({" yes"}, cursor, "", true));
    EXPECT_EQ(cursor, 0);
    TLines text;
    WriteBoolField(text, "A", true);
    WriteBoolField(text, "B", false);
    EXPECT_EQ(text, (TLines{"A=Yes", "B=No"}));
}

TEST(SectionedText, ReadsFloatsWithPointOnly) {
    struct Row {
        const char* name;
        const char* value;
        TExtended expected;
    };
    // A value too large for the type gives the default, but one too small becomes 0. The digits
    // count along with the exponent: 100000e4930 is 1e4935 and is refused, and 0.0001e-4950 is
    // 1e-4954 and vanishes.
    const Row rows[] = {
        {"point", "3.5", 3.5L},
        {"exponent", "3.5E2", 350.0L},
        {"signed_exp", " -1e-3", -0.001L},
        {"comma", "3,5", -1.0L},
        {"empty", "", -1.0L},
        {"two_points", "1.2.3", -1.0L},
        {"inf_text", "INF", -1.0L},
        {"exp_no_digits", "1e", -1.0L},
        {"overflow", "1e99999", -1.0L},
        {"underflow", "1e-99999", 0.0L},
        {"big_mantissa_overflow", "100000e4930", -1.0L},
        {"small_fraction", "0.0001e-4950", 0.0L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines text{std::string("F=") + row.value};
        int cursor = 0;
        EXPECT_EQ(ReadFloatField(text, cursor, "F", -1.0L), row.expected);
    }
}

TEST(SectionedText, WritesFloatsInFieldForm) {
    TLines text;
    WriteFloatField(text, "A", 3);
    WriteFloatField(text, "B", -40);
    WriteFloatField(text, "C", 0.1L);
    WriteFloatField(text, "D", -2.5L);
    // Whole numbers are written without a point, the others with fixed decimals or with a
    // four-digit exponent. The reader takes all of these forms, as the checks below show.
    EXPECT_EQ(text, (TLines{"A=3", "B=-40", "C=0.100000000000", "D=-2.50000000000000E+0000"}));
    int cursor = 0;
    EXPECT_EQ(ReadFloatField(text, cursor, "A", 0), 3);
    EXPECT_EQ(ReadFloatField(text, cursor, "B", 0), -40);
    // 0.1 has no exact binary form, so it is compared with a tolerance; -2.5 has one and must come
    // back exactly.
    EXPECT_NEAR(static_cast<double>(ReadFloatField(text, cursor, "C", 0)), 0.1, 1e-15);
    EXPECT_EQ(ReadFloatField(text, cursor, "D", 0), -2.5L);
}

TEST(SectionedText, MultiLineValueRoundTrips) {
    const std::string value = "first\r\n[Mid]\r\nback\\slash\r\n[Looks]";
    TLines text;
    WriteTextField(text, "T", value);
    WriteStrField(text, "After", "x");
    // Each line but the last ends in "\" to say that another follows. A "\" within the value is
    // doubled, and a line that begins with "[" gets a "\" in front so that it cannot be taken for
    // a header.
    EXPECT_EQ(text, (TLines{"T=first\\", "\\[Mid]\\", "back\\\\slash\\", "\\[Looks]", "After=x"}));
    int cursor = 0;
    EXPECT_EQ(ReadTextField(text, cursor, "T", ""), value);
    EXPECT_EQ(cursor, 4);
    EXPECT_EQ(ReadStrField(text, cursor, "After", ""), "x");
    // Older files protect a header-like line with a blank, which stays in the value.
    cursor = 0;
    EXPECT_EQ(ReadTextField({"T=a\\", " [b]"}, cursor, "T", ""), "a\r\n [b]");
}

// Readers that look for a later field or section pass over a multi-line value line by line; no
// line of it may end their search or be found in its place.
TEST(SectionedText, MultiLineValueNeverEndsASkippingReader) {
    struct Row {
        const char* name;
        std::string value;
        std::string readBack; // empty: the value itself
    };
    // This fills a stored line to its limit, so the "[Evil]" added to it below begins the next
    // line and needs protection, although the value itself has no break there.
    const std::string cut(8190, 'a');
    const Row rows[] = {
        {"header_inside", "x\r\n[Evil]\r\nq", ""},
        {"header_last", "x\r\n[Evil]", ""},
        {"open_bracket_inside", "x\r\n[no end\r\nq", ""},
        {"field_inside", "x\r\nA=evil\r\nq", ""},
        {"escaped_field_inside", "x\r\nA\\=evil\r\nq", ""},
        {"header_after_cut", cut + "[Evil]", cut + "\r\n[Evil]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLines text;
        WriteSection(text, "S", false);
        WriteTextField(text, "T", row.value);
        WriteSection(text, "Next", true);
        WriteStrField(text, "A", "1");
        int cursor = 0;
        ASSERT_TRUE(FindSection(text, cursor, "S"));
        // The value may contain "A=evil", but the section has no field "A", so anything except the
        // default means the reader looked inside the value.
        EXPECT_EQ(ReadStrField(text, cursor, "A", "absent"), "absent");
        EXPECT_TRUE(FindSection(text, cursor, "Next"));
        EXPECT_EQ(ReadStrField(text, cursor, "A", ""), "1");
        cursor = 1;
        EXPECT_EQ(ReadTextField(text, cursor, "T", ""),
                  row.readBack.empty() ? row.value : row.readBack);
    }
}

// A string set by the user may hold line breaks; written raw they would break the text apart
// and the next item's state would be read from the middle of this value.
TEST(SectionedText, LineBreakInStringValueNeverBreaksTheText) {
    struct Row {
        const char* name;
        std::string value;
        std::string readBack;
    };
    // The kind of break is not stored, so a lone LF or CR comes back as CR LF. The row with
    // "W=evil" must not answer the later read of "W".
    const Row rows[] = {
        {"cr_lf", "x\r\n[Evil]\r\nq", "x\r\n[Evil]\r\nq"},
        {"lone_lf", "x\n[Evil]\nq", "x\r\n[Evil]\r\nq"},
        {"lone_cr", "x\r[Evil]\rq", "x\r\n[Evil]\r\nq"},
        {"field_after_break", "x\r\nW=evil", "x\r\nW=evil"},
        {"trailing_break", "x\r\n", "x\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLines text;
        WriteSection(text, "Item", false);
        WriteStrField(text, "V", row.value);
        WriteStrField(text, "W", "after");
        WriteSection(text, "Next", true);
        WriteStrField(text, "V", "next");
        int cursor = 0;
        ASSERT_TRUE(FindSection(text, cursor, "Item"));
        const int valueLine = cursor;
        EXPECT_EQ(ReadTextField(text, cursor, "V", ""), row.readBack);
        // The second reader starts at the same line and must agree on the value and on the line
        // where it ends.
        int again = valueLine;
        EXPECT_EQ(ReadStrFieldWithBreaks(text, again, "V", ""), row.readBack);
        EXPECT_EQ(again, cursor);
        EXPECT_EQ(ReadStrField(text, cursor, "W", ""), "after");
        EXPECT_TRUE(FindSection(text, cursor, "Next"));
        EXPECT_EQ(ReadStrField(text, cursor, "V", ""), "next");
        // A reader that passes over the value meets the same fields.
        cursor = 1;
        EXPECT_EQ(ReadStrField(text, cursor, "W", ""), "after");
        EXPECT_TRUE(FindSection(text, cursor, "Next"));
    }
}

TEST(SectionedText, SingleLineValueEndingInBackslashKeepsIt) {
    struct Row {
        const char* name;
        const char* text;
    };
    // In these texts the line after "Out\" is a field, a header, an empty line, an end mark or a
    // comment, or there is none. The backslash therefore belongs to the value and marks no
    // continuation, and just one line is used up.
    const Row rows[] = {
        {"field_follows", "V=Out\\\nW=x\n"},           {"section_follows", "V=Out\\\n[Next]\n"},
        {"blank_then_section", "V=Out\\\n\n[Next]\n"}, {"end_mark_follows", "V=Out\\\n_END_\n"},
        {"comment_follows", "V=Out\\\n;note\n"},       {"last_line", "V=Out\\\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines text = SplitLines(row.text);
        int cursor = 0;
        EXPECT_EQ(ReadStrFieldWithBreaks(text, cursor, "V", ""), "Out\\");
        EXPECT_EQ(cursor, 1);
    }
}

TEST(SectionedText, MultiLineEdgeForms) {
    TLines text;
    WriteTextField(text, "E", "");
    WriteTextField(text, "B", "ends\r\n");
    WriteTextField(text, "", "[bare]");
    // The break at the end of "ends" leaves an empty last line, which is written as one. A field
    // without a name is written without "=", so its line needs the "\" before "[".
    EXPECT_EQ(text, (TLines{"E=", "B=ends\\", "", "\\[bare]"}));
    int cursor = 0;
    EXPECT_EQ(ReadTextField(text, cursor, "E", "d"), "");
    EXPECT_EQ(ReadTextField(text, cursor, "B", "d"), "ends\r\n");
    EXPECT_EQ(cursor, 3);
    // "\n" in a stored line is an escaped n; a final "\" at the end of the text ends with a break.
    cursor = 0;
    EXPECT_EQ(ReadTextField({"T=a\\nb\\"}, cursor, "T", ""), "anb\r\n");
    EXPECT_EQ(cursor, 1);
}

TEST(SectionedText, LongLineIsCutAt8190) {
    const std::string value(20000, 'a');
    TLines text;
    WriteTextField(text, "Long", value);
    ASSERT_EQ(text.size(), 3u);
    // "Long=" takes 5 characters, then come 8190 of the value and the "\" that continues it. The
    // rest after two full lines is 20000 - 2 * 8190 = 3620.
    EXPECT_EQ(text[0].size(), 5 + 8191u);
    EXPECT_EQ(text[1].size(), 8191u);
    EXPECT_EQ(text[2].size(), 3620u);
    EXPECT_EQ(text[0].back(), '\\');
    int cursor = 0;
    const std::string back = ReadTextField(text, cursor, "Long", "");
    // A cut cannot be told from a real break, so the value comes back with two CR LF that were not
    // in it.
    EXPECT_EQ(back, std::string(8190, 'a') + "\r\n" + std::string(8190, 'a') + "\r\n" +
                        std::string(3620, 'a'));
    // A doubled "\" crossing the limit makes a line of 8191 characters before its own "\".
    TLines slashes;
    WriteTextField(slashes, "", std::string(8189, 'b') + "\\c");
    ASSERT_EQ(slashes.size(), 2u);
    EXPECT_EQ(slashes[0].size(), 8192u);
    cursor = 0;
    EXPECT_EQ(ReadTextField(slashes, cursor, "", ""), std::string(8189, 'b') + "\\\r\nc");
}

TEST(SectionedText, LineListsRoundTripAndStopEarly) {
    TLines text;
    WriteLinesField(text, "Items", {"one", "", "three"});
    // The count comes first, then one "Line" field for each entry, empty ones included.
    EXPECT_EQ(text, (TLines{"Items=3", "Line=one", "Line=", "Line=three"}));
    TLines target{"old"};
    int cursor = 0;
    ReadLinesField(text, cursor, "Items", target);
    EXPECT_EQ(target, (TLines{"one", "", "three"}));
    EXPECT_EQ(cursor, 4);

    // Fewer lines than the count end the list; a huge count allocates nothing up front.
    const TLines shortList{"Items=2000000000", "Line=a", "Other=1"};
    cursor = 0;
    ReadLinesField(shortList, cursor, "Items", target);
    EXPECT_EQ(target, TLines{"a"});
    // The cursor stops at "Other=1", so the next reader still finds that field.
    EXPECT_EQ(cursor, 2);

    const TLines surplus{"Items=1", "Line=a", "Line=b"};
    cursor = 0;
    ReadLinesField(surplus, cursor, "Items", target);
    EXPECT_EQ(target, TLines{"a"});
    // Lines beyond the count are left unread and the cursor stays in front of them.
    EXPECT_EQ(cursor, 2);

    cursor = 0;
    // A negative count is taken as an empty list, and the old entries are dropped all the same.
    ReadLinesField({"Items=-5", "Line=a"}, cursor, "Items", target);
    EXPECT_TRUE(target.empty());

    cursor = 0;
    // 4294967296 is 2^32 and would be 0 if cut to 32 bits, which would pass for an empty list; it
    // throws instead.
    EXPECT_THROW(ReadLinesField({"Items=4294967296", "Line=a"}, cursor, "Items", target),
                 std::runtime_error);
}

TEST(SectionedText, LineListIfAtClearsOnlyWhenAsked) {
    TLines target{"keep"};
    int cursor = 0;
    // The field is absent in both calls, so the last argument alone decides whether the old lines
    // stay.
    ReadLinesFieldIfAt({"Other=1"}, cursor, "Items", target, false);
    EXPECT_EQ(target, TLines{"keep"});
    ReadLinesFieldIfAt({"Other=1"}, cursor, "Items", target, true);
    EXPECT_TRUE(target.empty());
}

TEST(SectionedText, ReadsRectanglesClampedToScreen) {
    struct Row {
        const char* name;
        const char* value;
        TRect expected;
    };
    // Three of the results below follow from this size: a negative width becomes a quarter of
    // 1024, so 10 + 256 = 266. A negative height becomes half of 768, so 20 + 384 = 404. A left
    // edge too far to the right is moved to 1024 - 64 = 960, and a top too low to 768 - 64 = 704.
    const TScreenSize screen{1024, 768};
    // The text holds left, top, width and height, the result left, top, right and bottom: 10 + 300
    // = 310. Sizes are limited to the screen before they are added, or the huge width plus 10
    // would overflow a 32-bit int. A rectangle wholly off the left side is shifted by the screen
    // width, -900 + 1024 = 124.
    const Row rows[] = {
        {"inside", "[10|20|300|200]", {10, 20, 310, 220}},
        {"negative_width", "[10|20|-5|200]", {10, 20, 266, 220}},
        {"far_left", "[-2000|20|300|200]", {0, 20, 300, 220}},
        {"far_right", "[2000|20|300|200]", {960, 20, 1260, 220}},
        {"high_top", "[10|-5|300|200]", {10, 0, 310, 200}},
        {"low_top", "[10|760|300|200]", {10, 704, 310, 904}},
        {"too_wide", "[10|20|5000|200]", {10, 20, 1034, 220}},
        {"negative_height", "[10|20|300|-1]", {10, 20, 310, 404}},
        {"too_high", "[10|20|300|9000]", {10, 20, 310, 788}},
        {"right_off_screen", "[-900|20|100|200]", {124, 20, 224, 220}},
        {"blanks_separate", "[10 20 300 200]", {10, 20, 310, 220}},
        {"huge_width", "[10|20|2147483647|200]", {10, 20, 1034, 220}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TLines text{std::string("Rect=") + row.value};
        int cursor = 0;
        TRect rect{1, 2, 3, 4};
        EXPECT_TRUE(ReadRectField(text, cursor, "Rect", rect, screen));
        EXPECT_EQ(rect, row.expected);
    }
}

TEST(SectionedText, RectangleFailures) {
    TRect rect{1, 2, 3, 4};
    int cursor = 0;
    // The field is present, yet a rectangle of 3 by 4 is refused. Had it been stored, rect would
    // read {1, 2, 4, 6}, so the next check proves it untouched.
    EXPECT_FALSE(ReadRectField({"Rect=[1|2|3|4]"}, cursor, "Rect", rect, {1024, 768}));
    EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
    cursor = 0;
    EXPECT_FALSE(ReadRectField({"Other=1"}, cursor, "Rect", rect, {1024, 768}));
    cursor = 0;
    // A part that is no number throws, and so does a value with only two parts below; false is not
    // used for malformed text.
    EXPECT_THROW((void)ReadRectField({"Rect=[10|20|abc|200]"}, cursor, "Rect", rect, {1024, 768}),
                 std::runtime_error);
    cursor = 0;
    EXPECT_THROW((void)ReadRectField({"Rect=[1000000|2000]"}, cursor, "Rect", rect, {1024, 768}),
                 std::runtime_error);

    TLines text;
    WriteRectField(text, "Rect", {10, 20, 310, 220});
    // The writer turns corners back into sizes, 310 - 10 = 300 and 220 - 20 = 200.
    EXPECT_EQ(text, TLines{"Rect=[10|20|300|200]"});
}

TEST(SectionedText, WindowStateIsExact) {
    TLines text;
    WriteWindowStateField(text, "A", TWindowState::Maximized);
    WriteWindowStateField(text, "B", TWindowState::Minimized);
    WriteStrField(text, "C", "maximal");
    EXPECT_EQ(text[0], "A=MAXIMAL");
    int cursor = 0;
    EXPECT_EQ(ReadWindowStateField(text, cursor, "A"), TWindowState::Maximized);
    EXPECT_EQ(ReadWindowStateField(text, cursor, "B"), TWindowState::Minimized);
    // The words are compared with their case, so "maximal" is unknown. It gives Normal, as does
    // the absent field "D" below.
    EXPECT_EQ(ReadWindowStateField(text, cursor, "C"), TWindowState::Normal);
    EXPECT_EQ(ReadWindowStateField(text, cursor, "D"), TWindowState::Normal);
}

TEST(SectionedText, FieldTextHelpersAndWriters) {
    EXPECT_EQ(GetFieldName("a=b=c"), "a");
    EXPECT_EQ(GetFieldName("abc"), "abc");
    EXPECT_EQ(GetFieldValue("a=b=c"), "b=c");
    EXPECT_EQ(GetFieldValue("abc"), "");
    EXPECT_EQ(ExtractFieldValue("a", "a=b"), "b");
    // The "=" must follow the name directly; a line that merely begins with "a" is not its field.
    EXPECT_THROW((void)ExtractFieldValue("a", "ab=c"), std::runtime_error);
    EXPECT_EQ(ExtractFieldValue("a", "a="), "");

    TLines text;
    WriteSection(text, "First", false);
    WriteSection(text, "", true);
    WriteCommentLine(text, "note");
    WriteCommentLine(text, "");
    WriteStrField(text, "", "bare");
    WriteSection(text, "_end_", true);
    // A section with an empty name writes nothing, not even the blank line asked for. An empty
    // comment becomes an empty line without ";", and a field with an empty name is just its value.
    EXPECT_EQ(text, (TLines{"[First]", ";note", "", "bare", "", "[_end_]"}));
}

TEST(SectionedText, IfAtReadersTakeOnlyTheNextField) {
    const TLines text{"; c", "", "A=1", "B=2"};
    int cursor = 0;
    // These readers pass over comments and empty lines but look at one field only. That is "A"
    // here, so asking for "B" gives the default, and the cursor goes back in front of the comment.
    EXPECT_EQ(ReadStrFieldIfAt(text, cursor, "B", "d"), "d");
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(ReadStrFieldIfAt(text, cursor, "A", "d"), "1");
    EXPECT_TRUE(ReadBoolFieldIfAt(text, cursor, "X", true));
    EXPECT_EQ(ReadTextFieldIfAt(text, cursor, "B", "d"), "2");
    EXPECT_EQ(cursor, 4);
}

TEST(SectionedText, InsertsLinesWithPrefix) {
    TLines target{"a", "d"};
    InsertLinesAt({"b", "c"}, target, 1, "  ");
    EXPECT_EQ(target, (TLines{"a", "  b", "  c", "d"}));
    // Room for many lines is reserved at once, so that repeated inserts seldom need to move the
    // whole list.
    EXPECT_GE(target.capacity(), 2048u);
    // Position 4 equals the size, which is allowed and appends.
    InsertLinesAt({"e"}, target, 4, "");
    EXPECT_EQ(target.back(), "e");
    // With nothing to insert the position is not checked, so even 99 passes.
    InsertLinesAt({}, target, 99, "");
    // The list now has 5 lines, so 6 is the first position past the end that is refused.
    EXPECT_THROW(InsertLinesAt({"x"}, target, 6, ""), std::runtime_error);
    EXPECT_THROW(InsertLinesAt({"x"}, target, -1, ""), std::runtime_error);
}

} // namespace
} // namespace ds
