/*
 * Checks the conversions between numbers and text: integers in several radixes, floats, rounding
 * and dates. The tests share no state and call the functions directly. Expected failures go
 * through ErrorOf, which turns an exception into a text that can be compared like a result. Where
 * the code has its own quick way for something the standard library also does, std::from_chars or
 * std::nearbyint supplies the expected value instead of a fixed table.
 */
#include "foundation/number_conv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

// A call that returns gives "no error", which equals none of the expected messages, so a missing
// exception fails the comparison. Exceptions that are not a runtime_error pass on to GoogleTest.
std::string ErrorOf(const auto& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(NumberConv, ParsesIntegersInRadixes) {
    // A row with an empty error has its value compared; in the others the value is ignored. So
    // lone_minus is no failure: it must give 0.
    struct Row {
        const char* name;
        const char* text;
        TIntgBase base;
        std::int64_t expected;
        const char* error;
    };
    // Fifteen hex digits F are 60 bits and fit. One more F gives 2^64 - 1, which is beyond the
    // signed range and overflows. In decimal the border lies right after 9223372036854775807.
    const Row rows[] = {
        {"negative_binary", "-101", TIntgBase::radix2, -5, ""},
        {"octal_nine", "19", TIntgBase::radix8, 0, "Unknown char"},
        {"hex_lower", "ff", TIntgBase::radix16, 255, ""},
        {"letter_in_decimal", "1A", TIntgBase::radix10, 0, "Unknown char"},
        {"empty", "", TIntgBase::radix10, 0, "Unknown Text"},
        {"lone_minus", "-", TIntgBase::radix10, 0, ""},
        {"blank", " 1", TIntgBase::radix10, 0, "Unknown char"},
        {"hex_60_bits", "FFFFFFFFFFFFFFF", TIntgBase::radix16, 0x0FFFFFFFFFFFFFFF, ""},
        {"too_big", "10000000000000000", TIntgBase::radix16, 0, "Number too big"},
        {"beyond_int64", "FFFFFFFFFFFFFFFF", TIntgBase::radix16, 0, "Integer overflow"},
        {"decimal_max", "9223372036854775807", TIntgBase::radix10, INT64_MAX, ""},
        {"decimal_beyond", "9223372036854775808", TIntgBase::radix10, 0, "Integer overflow"},
        {"unknown_base", "1", static_cast<TIntgBase>(9), 0, "Unknown base"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (*row.error != '\0') {
            EXPECT_EQ(ErrorOf([&] { (void)StrToIntBase(row.text, row.base); }), row.error);
            continue;
        }
        EXPECT_EQ(StrToIntBase(row.text, row.base), row.expected);
    }
}

TEST(NumberConv, LenientParsersStopAtOtherCharacters) {
    // Reading stops at the first character that is no digit: 1012 is read as binary 101, which is
    // 5. If the first character already stops it, the result is 0, whereas an empty hex text
    // throws or gives the default.
    EXPECT_EQ(BinToInt64("1012"), 5);
    EXPECT_EQ(BinToInt64("x1"), 0);
    EXPECT_EQ(HexToInt64("1fz"), 31);
    EXPECT_EQ(ErrorOf([] { (void)HexToInt64(""); }), "Error in value");
    EXPECT_EQ(HexToInt64Def("", 7), 7);
    EXPECT_EQ(HexToIntChecked("7fffffff"), 2147483647);
    // Positions count from 1, and the call moves them on: 3 is the blank, the tab after it is
    // skipped too, and 7 is the x behind 42.
    int pos = 3;
    EXPECT_EQ(ReadDecimalAt("ab \t42x", pos), 42);
    EXPECT_EQ(pos, 7);
    // pos is still 7 here, beyond the end of this four-character text.
    EXPECT_EQ(ErrorOf([&] { (void)ReadDecimalAt("ab x", pos); }), "Number not found");
    pos = 1;
    EXPECT_EQ(ErrorOf([&] { (void)ReadDecimalAt("99999999999", pos); }), "Number too big");
    EXPECT_EQ(LowBitsMask(0), 0u);
    EXPECT_EQ(LowBitsMask(12), 0xFFFu);
    // Width 64 is a case of its own: C++ does not define shifting a 64-bit value by 64, so a plain
    // (1 << n) - 1 cannot give this mask.
    EXPECT_EQ(LowBitsMask(64), ~0ull);
}

TEST(NumberConv, WritesIntegerTexts) {
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    // Higher digits are cut off here, while Int24ToHex below throws for a value that needs more
    // than 24 bits.
    EXPECT_EQ(WordToHex(0x12345), "2345");
    EXPECT_EQ(LongToHex(0xBEEF), "0000BEEF");
    EXPECT_EQ(Int64ToHex(-1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Int24ToHex(0xABCDE), "0ABCDE");
    EXPECT_EQ(ErrorOf([] { (void)Int24ToHex(0x1000000); }), "Range check error");
    EXPECT_EQ(HexDigitChar(11), 'B');
    EXPECT_EQ(Int64ToBinText(5), "00000101");
    EXPECT_EQ(Int64ToBinText(0), "00000000");
    // Eight digits are the minimum, not a limit: 300 is 256 + 32 + 8 + 4 and takes nine.
    EXPECT_EQ(Int64ToBinText(300), "100101100");
    EXPECT_EQ(FloatToIntText(2.5L), "2");
    EXPECT_EQ(FloatToIntText(3.5L), "4");
    EXPECT_EQ(FloatToIntText(-7.5L), "-8");
    EXPECT_EQ(FloatToIntText(1e19L), "10000000000000000000");
    // The number has 26 digits and is padded on the left to 40 characters; 1e19 above, already
    // beyond int64, gets no padding.
    EXPECT_EQ(FloatToIntText(1e25L), std::string(14, ' ') + "10000000000000000000000000");
}

TEST(NumberConv, ParsesFloatsStrictly) {
    // A blank is accepted in front of the number but not behind it, and the decimal separator has
    // to be a point.
    EXPECT_EQ(StrToFloatStrict(" -3.5e2"), -350.0L);
    EXPECT_EQ(StrToFloatStrict("5."), 5.0L);
    EXPECT_EQ(ErrorOf([] { (void)StrToFloatStrict("3,5"); }), "Incorrect number format");
    EXPECT_EQ(ErrorOf([] { (void)StrToFloatStrict(""); }), "Incorrect number format");
    EXPECT_EQ(ErrorOf([] { (void)StrToFloatStrict("1 "); }), "Incorrect number format");
    EXPECT_EQ(ErrorOf([] { (void)StrToFloatStrict("nan"); }), "Incorrect number format");
}

// Short decimals take a quicker way than the library's conversion; the value and the sign of
// zero are the library's, on both sides of the quick way's limits.
TEST(NumberConv, ReadsDecimalsAsTheLibraryDoes) {
    for (const char* text :
         {"0", "-0.0", "5.", ".5", "0.1", "-12.375", "3.14159265358979323", "0.3333333333333333333",
          "9999999999999999999", "99999999999999999999", "18446744073709551615",
          "0.0000000000000000001", "0.00000000000000000001", "123456789.123456789",
          "1234567890123456789.5", "1e-5", "2.5E3"}) {
        SCOPED_TRACE(text);
        const std::string_view s(text);
        // The sign is taken off before the library reads the text and put back by negation, so
        // that -0.0 ends as negative zero.
        const bool negative = s.front() == '-';
        const std::string_view body = negative ? s.substr(1) : s;
        TExtended want = 0;
        std::from_chars(body.data(), body.data() + body.size(), want);
        if (negative) {
            want = -want;
        }
        const auto got = TryStrToFloat(s);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, want);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(*got), std::signbit(want));
    }
}

TEST(NumberConv, RoundsHalvesToEven) {
    EXPECT_EQ(RoundHalfEven(2.5L), 2.0L);
    EXPECT_EQ(RoundHalfEven(-3.5L), -4.0L);
    EXPECT_EQ(FloatToFixedText(0, 0.5L), "0");
    EXPECT_EQ(FloatToFixedText(0, 1.5L), "2");
    // 0.125 and 0.375 are exact in binary and so are true ties: 12.5 hundredths go down to 12,
    // 37.5 go up to 38.
    EXPECT_EQ(FloatToFixedText(2, 0.125L), "0.12");
    EXPECT_EQ(FloatToFixedText(2, 0.375L), "0.38");
    EXPECT_EQ(FloatToFixedText(3, 4.0L), "4.000");
}

// The hand-made rounding gives what the library's nearbyint gives, the sign of zero included,
// on ties, near ties, both sides of the limit of the fast path, and values that are no number.
TEST(NumberConv, RoundsAsTheLibraryDoes) {
    // With a 64-bit mantissa, values just below 2^62 lie 0.25 apart, so big - 1.5 and big - 0.5
    // are still exact ties.
    const TExtended big = 4611686018427387904.0L; // 2^62
    const TExtended inf = std::numeric_limits<TExtended>::infinity();
    for (const TExtended x :
         {0.0L,           -0.0L,     0.3L,         -0.3L,      0.5L,       -0.5L,   0.5000000001L,
          -0.4999999999L, 1.5L,      -1.5L,        2.5L,       -2.5L,      7.4999L, 65535.5L,
          65536.5L,       -65536.5L, 1e18L + 0.5L, big - 1.5L, big - 0.5L, big,     -big,
          big + 2,        -big - 2,  1e30L,        -1e30L,     inf,        -inf}) {
        // nearbyint follows the current rounding mode, by default to nearest with ties to even; a
        // test that changed the mode would change this reference.
        const TExtended want = std::nearbyint(x);
        const TExtended got = RoundHalfEven(x);
        EXPECT_EQ(got, want) << static_cast<double>(x);
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << static_cast<double>(x);
    }
    // NaN is unequal even to itself, so it cannot go through the loop's EXPECT_EQ.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<TExtended>::quiet_NaN())));
}

TEST(NumberConv, WritesFloatTexts) {
    using Fn = std::string (*)(TExtended);
    struct Row {
        const char* name;
        Fn fn;
        TExtended x;
        const char* expected;
    };
    // Field texts drop the decimals of whole numbers and use exponent form for negative fractions
    // and tiny values, with a blank in the sign's place that the value text leaves out. Trim forms
    // cut trailing zeros, and Min1 keeps one decimal, so 5 gives 5.0. Large values keep all six
    // decimals in the 6 forms: at 2e7 with E7, without it not until somewhere above that.
    const Row rows[] = {
        {"field_whole", FloatToFieldText, 3, "3"},
        {"field_minus_forty", FloatToFieldText, -40, "-40"},
        {"field_half", FloatToFieldText, 0.5L, "0.500000000000"},
        {"field_negative", FloatToFieldText, -2.5L, "-2.50000000000000E+0000"},
        {"field_tiny", FloatToFieldText, 1e-13L, " 1.00000000000000E-0013"},
        {"field_ten_million_and_half", FloatToFieldText, 10000000.5L, "10000000.500000000000"},
        {"field_negative_zero", FloatToFieldText, -0.0L, "0"},
        {"value_tiny", FloatToValueText, 1e-13L, "1.00000000000000E-0013"},
        {"value_negative", FloatToValueText, -0.25L, "-2.50000000000000E-0001"},
        {"t12trim", FloatToText12Trim, 0.25L, "0.25"},
        {"t12trim_negative", FloatToText12Trim, -0.25L, "-0.25"},
        {"t12trim_whole", FloatToText12Trim, 12, "12"},
        {"t12trim_tiny", FloatToText12Trim, 1e-13L, "1.00000000000000E-0013"},
        {"t12min1_zero", FloatToText12TrimMin1, 0, "0.00000000000000E+0000"},
        {"t12min1_whole", FloatToText12TrimMin1, 5, "5.0"},
        {"t12min1_negative", FloatToText12TrimMin1, -1.5L, "-1.5"},
        {"t12min1_negative_zero", FloatToText12TrimMin1, -0.0L, "0.00000000000000E+0000"},
        {"t3", FloatToText3, 2.5L, "2.500"},
        {"t3_whole", FloatToText3, 2, "2"},
        {"t2trim", FloatToText2Trim, 2.999L, "3"},
        {"t3trim", FloatToText3Trim, 2.5L, "2.5"},
        {"t3min1_whole", FloatToText3TrimMin1, 2, "2.0"},
        {"t3min1_fraction", FloatToText3TrimMin1, 2.125L, "2.125"},
        {"t6trim", FloatToText6Trim, 0.1L, "0.1"},
        {"t6trim_big", FloatToText6Trim, 2e9L, "2000000000.000000"},
        {"t6trim_below_big", FloatToText6Trim, 2e7L, "20000000"},
        {"t6e7_big", FloatToText6TrimE7, 2e7L, "20000000.000000"},
        {"t6e7_whole", FloatToText6TrimE7, 7, "7.0"},
        {"t6e7_fraction", FloatToText6TrimE7, 0.1234565L, "0.123456"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.fn(row.x), row.expected);
    }
}

TEST(NumberConv, ReadsDayMonthYearDates) {
    // The result counts days from 30.12.1899 as 0, so 1.1.1900 is 2. A text that is no valid date
    // gives -1, such as 29.2 outside a leap year.
    EXPECT_EQ(StrToDateDMY("31.12.2005"), 38717.0);
    EXPECT_EQ(StrToDateDMY(" 1.1.1900 "), 2.0);
    EXPECT_EQ(StrToDateDMY("29.2.2004"), 38046.0);
    EXPECT_EQ(StrToDateDMY("29.2.2005"), -1.0);
    EXPECT_EQ(StrToDateDMY("31/12/2005"), -1.0);
    EXPECT_EQ(StrToDateDMY("31.12"), -1.0);
    // The first check fixes the value of the right side, so this cannot pass by both texts being
    // refused.
    EXPECT_EQ(StrToDateDMY("31.12.05"), StrToDateDMY("31.12.2005"));
}

TEST(NumberConv, RadixSets) {
    TIntgBases bases{TIntgBase::radix10, TIntgBase::radix16};
    EXPECT_TRUE(bases.Contains(TIntgBase::radix16));
    EXPECT_FALSE(bases.Contains(TIntgBase::radix2));
    bases.Exclude(TIntgBase::radix10);
    bases.Exclude(TIntgBase::radix16);
    EXPECT_TRUE(bases.Empty());
}

} // namespace
} // namespace ds
