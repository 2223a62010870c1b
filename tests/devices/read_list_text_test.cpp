/*
 * Feeds short lists of text lines to a list reader and checks the words, lines and error texts
 * that come back. Reading moves a line index forward past comment lines, and a failure throws a
 * runtime error whose message carries that index. ListReader builds the reader from memory and
 * ListTextErrorOf turns the throw into a string, so the tables can compare exact messages. The
 * cardinal parser is static and is tested without a reader.
 */
#include "devices/read_list_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TReadListText ListReader(std::vector<std::string> lines) {
    return TReadListText("CPUs\\Test.dat", std::move(lines));
}

// Only std::runtime_error is turned into text; another exception type passes through and fails the
// test. The fixed text for a missing throw can't match an expected message, so a call that wrongly
// succeeds shows up as a mismatch.
std::string ListTextErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ReadListText, ReadsWordsPastCommentLines) {
    TReadListText r = ListReader(
        {"-- a", "--", "12", "-", "70000", "$10", "2147483647", "-2147483648", "$FFFFFFFF"});
    EXPECT_EQ(r.ReadWord(), 12);
    // The index counts comment lines too: 12 stands at index 2, and reading it moves on to 3.
    EXPECT_EQ(r.LineIndex(), 3);
    EXPECT_EQ(r.ReadLine(), "-");  // a lone "-" is data
    EXPECT_EQ(r.ReadWord(), 4464); // the low 16 bits of 70000
    EXPECT_EQ(r.ReadWord(), 16);
    // 2147483647 is $7FFFFFFF, whose low 16 bits are $FFFF.
    EXPECT_EQ(r.ReadWord(), 65535);
    // -2147483648 is $80000000, so its low 16 bits are zero.
    EXPECT_EQ(r.ReadWord(), 0);
    EXPECT_EQ(r.ReadWord(), 65535) << "a hexadecimal text may use the unsigned half";
}

TEST(ReadListText, CommentsOffMakesCommentLinesData) {
    TReadListText r = ListReader({"-- x", "5"});
    r.CommentsOff();
    EXPECT_EQ(r.ReadLine(), "-- x");
    r.CommentsOn();
    EXPECT_EQ(r.ReadWord(), 5);
}

TEST(ReadListText, ErrorsNameTheLine) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::string expected;
    };
    // The number in parentheses is the zero-based index of the line that failed: "12a" is the
    // second line, hence 1. When the lines run out it is the index past the end, so one number and
    // two comments give 3.
    const std::vector<Row> rows = {
        {"not_a_number", {"1", "12a"}, "Cannot load CPU model (1)"},
        {"empty_line_is_no_number", {""}, "Cannot load CPU model (0)"},
        {"beyond_32_bits", {"99999999999"}, "Cannot load CPU model (0)"},
        {"decimal_past_the_signed_range", {"2147483648"}, "Cannot load CPU model (0)"},
        {"decimal_unsigned_maximum", {"1", "4294967295"}, "Cannot load CPU model (1)"},
        {"decimal_below_the_signed_range", {"-2147483649"}, "Cannot load CPU model (0)"},
        {"no_lines", {}, "Cannot load CPU model (0)EOF not expected"},
        {"ends_in_comments", {"1", "-- tail", "--"}, "Cannot load CPU model (3)EOF not expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TReadListText r = ListReader(row.lines);
        // The endless loop is left only by a throw, which running out of lines guarantees even
        // where each number is good.
        EXPECT_EQ(ListTextErrorOf([&] {
                      for (;;) {
                          (void)r.ReadWord();
                      }
                  }),
                  row.expected);
    }
}

TEST(ReadListText, ErrorAppendsTheMessage) {
    TReadListText r = ListReader({"a", "b"});
    r.Skip();
    EXPECT_EQ(ListTextErrorOf([&] { r.Error(" - PWM over"); }),
              "Cannot load CPU model (1) - PWM over");
}

TEST(ReadListText, MissingFileLeavesReaderClosed) {
    const TReadListText r("CPUs\\NoSuchModel.dat");
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(ListTextErrorOf([&] { r.CheckNotEof(); }),
              "Cannot load CPU model (0)EOF not expected");
}

TEST(ReadListText, ParseCardinalText) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // Length is limited as well as value: ten digits with a leading zero pass, while eleven digits
    // fail although they spell 1.
    const std::vector<Row> rows = {
        {"zero", "0", 0u},
        {"largest", "4294967295", 4294967295u},
        {"one_above", "4294967296", std::nullopt},
        {"ten_digits_leading_zero", "0429496729", 429496729u},
        {"eleven_digits", "00000000001", std::nullopt},
        {"empty", "", std::nullopt},
        {"sign", "+1", std::nullopt},
        {"blank", " 1", std::nullopt},
        {"hex", "$10", std::nullopt},
        {"much_larger", "9999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TReadListText::ParseCardinalText(row.text), row.value);
    }
}

} // namespace
} // namespace ds
