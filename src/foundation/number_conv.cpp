/*
 * Converts text to integers, truth values, floats and dates, and formats numbers back into
 * decimal, hexadecimal, binary and scientific text. The Try readers answer nullopt for a text they
 * refuse, and the throwing StrToInt64 and StrToFloatStrict are thin wrappers over them, so a
 * change of accepted syntax belongs in the Try form. On the way out, finite floats reach
 * ToCharsText, which drops the sign of zero, while the fixed-width hexadecimal texts are cut by
 * HexDigits. Nothing here keeps state between calls; the table of powers of ten is constant.
 */
#include "foundation/number_conv.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"
#include "platform/civil_date.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ds {

// Only the blank is skipped, not tabs. The result may equal text.size(), so callers test the index
// before they read a character.
static std::size_t SkipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

// Hexadecimal digits to the end of the text, at most 64 bits.
static std::optional<std::uint64_t> ParseHexDigits(std::string_view digits) {
    // Sixteen digits fill 64 bits exactly, so the loop below cannot overflow. Leading zeros count
    // towards the sixteen.
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(d);
    }
    return value;
}

// Stricter than TryStrToInt32: no leading blanks and no hexadecimal forms, and anything left after
// the digits throws. from_chars takes a minus but not a plus, hence the separate step over the
// plus.
std::int32_t StrToInt32(std::string_view text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto r = std::from_chars(begin, end, value);
    if (text.empty() || r.ec != std::errc() || r.ptr != end) {
        throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
    }
    return value;
}

std::optional<bool> TryStrToBool(std::string_view text) {
    if (SameText(text, "YES") || text == "1") {
        return true;
    }
    if (SameText(text, "NO") || text == "0") {
        return false;
    }
    // Every other text, the empty one included, is neither true nor false, so a caller can tell a
    // bad text from a "no".
    return std::nullopt;
}

// Reads leading blanks, an optional sign, then either hexadecimal digits after "$" or "0x", or
// decimal digits up to the end of the text. Trailing blanks make the text invalid. The sign is
// taken off first, so the magnitude can be read as unsigned and the range checked afterwards.
std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    std::size_t i = SkipSpaces(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);
    std::size_t hexStart = 0;
    if (!rest.empty() && rest[0] == '$') {
        hexStart = 1;
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        hexStart = 2;
    }
    if (hexStart > 0) {
        const auto value = ParseHexDigits(rest.substr(hexStart));
        if (!value) {
            return std::nullopt;
        }
        // Two's complement wrap, as the stored hexadecimal forms of 64-bit masks expect.
        const auto wrapped = static_cast<std::int64_t>(*value);
        // The negation is done on the unsigned value, where wrapping is defined:
        // "$FFFFFFFFFFFFFFFF" gives -1 and "-$1" gives -1 as well.
        return negative ? static_cast<std::int64_t>(0 - *value) : wrapped;
    }
    if (rest.empty() || !IsDigit(rest[0])) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    if (ec != std::errc() || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    constexpr std::uint64_t MaxPositive = std::numeric_limits<std::int64_t>::max();
    if (!negative) {
        if (magnitude > MaxPositive) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(magnitude);
    }
    // The negative range reaches one further than the positive one: 9223372036854775808 is
    // accepted only with a minus. Subtracting from 0 as unsigned then gives the smallest int64
    // without a signed overflow.
    if (magnitude > MaxPositive + 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(0 - magnitude);
}

// The text is read at 64 bits and then checked, not wrapped, so "$FFFFFFFF" is 4294967295 and is
// refused; -1 in hexadecimal needs all sixteen digits.
std::optional<std::int32_t> TryStrToInt32(std::string_view text) {
    const auto value = TryStrToInt64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::int64_t StrToInt64(std::string_view text) {
    const auto value = TryStrToInt64(text);
    if (!value) {
        throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
    }
    return *value;
}

// Whether the unsigned text is digits with at most one point and an optional exponent.
static bool IsStrictFloatSyntax(std::string_view s) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not. Words
    // that from_chars would take, such as "inf" and "nan", fail here too.
    if (digits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
        }
        // An "E" must be followed by at least one digit, so "1E" and "1E+" are refused.
        if (i == expStart) {
            return false;
        }
    }
    return i == s.size();
}

// For a text out of the float range: whether it is too small rather than too large, that is its
// first significant digit stands below the units place once the exponent is applied.
static bool IsTinyMagnitude(std::string_view s) {
    // Works on the digits alone, since from_chars reports the same error for both directions. For
    // "0.001E-5000" the first significant digit stands at power -3, and -3 - 5000 is below 0, so
    // the number is tiny; for "1E6000" the sum is 6000, so it is too large.
    std::size_t intDigits = 0;
    while (intDigits < s.size() && IsDigit(s[intDigits])) {
        ++intDigits;
    }
    // Power of ten of the current digit, counted from the units place.
    auto power = static_cast<std::int64_t>(intDigits) - 1;
    std::optional<std::int64_t> first;
    std::size_t i = 0;
    for (; i < s.size() && (IsDigit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            continue;
        }
        if (s[i] != '0' && !first) {
            first = power;
        }
        --power;
    }
    // With no significant digit the value is zero, whatever the exponent says.
    if (!first) {
        return true;
    }
    if (i + 1 >= s.size()) {
        return *first < 0;
    }
    // The syntax check let only digits with an optional sign follow the "E".
    const bool negativeExp = s[i + 1] == '-';
    const std::size_t digits = s[i + 1] == '-' || s[i + 1] == '+' ? i + 2 : i + 1;
    std::int64_t exponent = 0;
    // An exponent too long even for 64 bits outweighs the position of the first digit, so its sign
    // alone decides.
    if (std::from_chars(s.data() + digits, s.data() + s.size(), exponent).ec != std::errc()) {
        return negativeExp;
    }
    return *first + (negativeExp ? -exponent : exponent) < 0;
}

// Powers of ten exact in TExtended: 10^k is 5^k 2^k, and 5^19 needs 45 bits.
static_assert(std::numeric_limits<TExtended>::digits >= 53);
// Entry k holds 10^k for k from 0 to 19, which covers the largest count of decimals
// ShortDecimalValue lets through.
constexpr std::array<TExtended, 20> ExactPowersOfTen = [] {
    std::array<TExtended, 20> powers{};
    TExtended power = 1;
    for (TExtended& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// A decimal of at most 19 digits without an exponent is its digits divided by a power of ten,
// both exact: the one division rounds as the library's conversion does, at a small part of its
// cost (every stored fraction is read through here). Nothing for any other text.
static std::optional<TExtended> ShortDecimalValue(std::string_view s) {
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (const char c : s) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // Nineteen digits stay below 10^19 and so fit in 64 unsigned bits. Leading zeros count as
        // well. A second point or an "E" is not a digit and ends the attempt here.
        if (!IsDigit(c) || ++count > 19) {
            return std::nullopt;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        fraction += point ? 1 : 0;
    }
    constexpr int Mantissa = std::numeric_limits<TExtended>::digits;
    // With a mantissa shorter than 64 bits, large digit strings may not be exact, and the division
    // would then round a second time; those go to the library. The compile-time test also keeps
    // the shift below the width of the type, where it is defined.
    if constexpr (Mantissa < 64) {
        if (digits >= (std::uint64_t(1) << Mantissa)) {
            return std::nullopt;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    // For "12.50" digits is 1250 and fraction is 2, so the result is 1250 / 100 = 12.5.
    return static_cast<TExtended>(digits) / ExactPowersOfTen[static_cast<std::size_t>(fraction)];
}

// The order matters: the sign is taken off first because the syntax check and both conversions
// work on an unsigned body, and the syntax check comes before the conversions because
// ShortDecimalValue and IsTinyMagnitude rely on it. Most short decimals end at ShortDecimalValue;
// exponents and long digit strings go on to from_chars.
std::optional<TExtended> TryStrToFloat(std::string_view text) {
    std::size_t i = SkipSpaces(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view body = text.substr(i);
    if (!IsStrictFloatSyntax(body)) {
        return std::nullopt;
    }
    if (const auto value = ShortDecimalValue(body)) {
        return negative ? -*value : *value;
    }
    TExtended value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) {
        return std::nullopt;
    }
    // from_chars leaves value untouched in this case and does not tell the direction, so the text
    // is examined again: "1E-6000" reads as zero, while "1E6000" gives nullopt.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number of this system.
        if (!IsTinyMagnitude(body)) {
            return std::nullopt;
        }
        value = 0;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

TExtended StrToFloatStrict(std::string_view text) {
    const auto value = TryStrToFloat(text);
    if (!value) {
        throw std::runtime_error("Incorrect number format");
    }
    return *value;
}

TExtended RoundHalfEven(TExtended x) {
    // rint rounds as nearbyint does, in the current rounding mode (round-to-nearest-even by
    // default), and differs only in the inexact flag, which nothing reads. The library's
    // nearbyint saves and restores the whole floating-point environment on every call, which
    // made it the largest cost of the timing solvers; rint is one instruction.
    return std::rint(x);
}

// NaN has to be tested first: its comparison with 0 is false, so it would otherwise come out as
// "INF".
static std::string SpecialFloatText(TExtended x) {
    if (std::isnan(x)) {
        return "NAN";
    }
    return x < 0 ? "-INF" : "INF";
}

static std::string ToCharsText(TExtended x, std::chars_format format, int precision) {
    // A negative zero has no meaning in a data file; the scientific forms would keep its sign.
    if (x == 0) {
        x = 0;
    }
    // In fixed form the largest 80-bit extended values have 4933 digits before the point, so the
    // buffer must be much longer than everyday numbers need.
    char buffer[6000];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
    if (r.ec != std::errc()) {
        return SpecialFloatText(x);
    }
    // The sign is checked again on the finished text because rounding can produce a zero too:
    // -0.001 with 2 decimals is first "-0.00" and is returned as "0.00".
    std::string text(buffer, r.ptr);
    // A negative zero has no meaning in a data file.
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

// The one caller asks for fewer than 15 decimals, and up to there each product is exact in a
// 53-bit mantissa.
static TExtended PowerOfTen(int n) {
    TExtended p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// Rounds in two steps: the value is scaled and rounded half to even as a whole number, then
// divided back, so that to_chars only prints the decimals already chosen. For 0.375 with 2
// decimals, 37.5 becomes 38 and the text is "0.38"; 0.125 gives 12.5, then 12, and "0.12". A
// negative count of decimals is taken as 0.
std::string FloatToFixedText(int decimals, TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    if (decimals < 0) {
        decimals = 0;
    }
    if (x != std::trunc(x) && decimals < 15) {
        const TExtended scaled = x * PowerOfTen(decimals);
        constexpr TExtended Limit = 9223372036854775807.0L;
        // Outside the int64 range, as for whole values and for 15 or more decimals, the scaling is
        // skipped and to_chars rounds the unscaled value itself.
        if (scaled >= -Limit && scaled <= Limit) {
            x = RoundHalfEven(scaled) / PowerOfTen(decimals);
        }
    }
    return ToCharsText(x, std::chars_format::fixed, decimals);
}

// "-2.50000000000000E+0000": the sign or a blank, one digit, 14 decimals, a 4-digit exponent.
static std::string ScientificFieldText(TExtended x) {
    // to_chars writes a small "e" and at least two exponent digits. For 1.5e-13 it gives
    // "1.50000000000000e-13", which is rebuilt below as " 1.50000000000000E-0013".
    std::string text = ToCharsText(x, std::chars_format::scientific, 14);
    const std::size_t e = text.find('e');
    // A text without an exponent is passed on unchanged, which keeps the substr calls below within
    // range.
    if (e == std::string::npos || e + 2 > text.size()) {
        return text;
    }
    std::string mantissa = text.substr(0, e);
    const char expSign = text[e + 1];
    std::string expDigits = text.substr(e + 2);
    while (expDigits.size() < 4) {
        expDigits.insert(expDigits.begin(), '0');
    }
    if (mantissa[0] != '-') {
        mantissa.insert(mantissa.begin(), ' ');
    }
    return mantissa + 'E' + expSign + expDigits;
}

std::string FloatToScientificText(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    return ScientificFieldText(x);
}

// Whole values are written without a point, other values from 1e-12 up with 12 decimals, and the
// rest in scientific form. The comparison is signed, so a negative fraction is scientific whatever
// its size: 2.5 gives "2.500000000000" but -2.5 gives "-2.50000000000000E+0000".
std::string FloatToFieldText(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    if (x == std::trunc(x)) {
        return ToCharsText(x, std::chars_format::fixed, 0);
    }
    if (x < 1e-12L) {
        return ScientificFieldText(x);
    }
    return FloatToFixedText(12, x);
}

// ---- Integer parsing and radixes.

static int RadixValue(TIntgBase base) {
    switch (base) {
    case TIntgBase::radix2:
        return 2;
    case TIntgBase::radix8:
        return 8;
    case TIntgBase::radix10:
        return 10;
    case TIntgBase::radix16:
        return 16;
    }
    // Reached only by a value cast to the enumeration that is none of its members.
    throw std::runtime_error("Unknown base");
}

// Answers -1 for a character that is no digit of the radix, such as '8' in radix 8.
static int DigitOfRadix(char c, int radix) {
    const int d = HexDigitValue(c);
    if (d < 0 || d >= radix || (radix != 16 && !IsDigit(c))) {
        return -1;
    }
    return d;
}

// Takes an optional minus and then only digits of the radix: no blanks, no plus, no prefix. The
// failures have different messages, so callers can show which rule was broken.
std::int64_t StrToIntBase(std::string_view text, TIntgBase base) {
    const int radix = RadixValue(base);
    if (text.empty()) {
        throw std::runtime_error("Unknown Text");
    }
    const bool negative = text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    constexpr std::uint64_t TooBig = std::uint64_t{1} << 60;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = DigitOfRadix(c, radix);
        if (d < 0) {
            throw std::runtime_error("Unknown char");
        }
        // Tested before the multiplication: a value below 2^60 times 16 plus 15 still fits in 64
        // unsigned bits, so the next line cannot wrap. In radix 2 this limits a number to 61
        // significant digits.
        if (value >= TooBig) {
            throw std::runtime_error("Number too big");
        }
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    }
    // Applies to the magnitude before the sign, so the smallest int64 is refused here although
    // TryStrToInt64 reads it.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error("Integer overflow");
    }
    const auto signedValue = static_cast<std::int64_t>(value);
    return negative ? -signedValue : signedValue;
}

// Reads up to the first character other than 0 or 1, so an empty text gives 0. Beyond 64 digits
// the earliest ones are shifted out, and 64 ones give -1.
std::int64_t BinToInt64(std::string_view text) noexcept {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c != '0' && c != '1') {
            break;
        }
        value = (value << 1) | static_cast<std::uint64_t>(c - '0');
    }
    return static_cast<std::int64_t>(value);
}

// Only an empty text throws. Reading stops at the first character that is no hexadecimal digit, so
// "1Fh" gives 31, and beyond sixteen digits the leading ones are shifted out.
std::int64_t HexToInt64(std::string_view text) {
    if (text.empty()) {
        throw std::runtime_error("Error in value");
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) {
            break;
        }
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    return static_cast<std::int64_t>(value);
}

// May be noexcept because HexToInt64 throws for an empty text alone, and that case is answered
// here. The default stands for an empty text only, not for one without valid digits.
std::int64_t HexToInt64Def(std::string_view text, std::int64_t def) noexcept {
    return text.empty() ? def : HexToInt64(text);
}

std::int32_t HexToIntChecked(std::string_view text) {
    return HexToInt(text);
}

// pos counts from 1, and a value below 1 is read as 1. On success it is moved to just after the
// number, ready for the next call: for "12 345" with pos 3 the result is 345 and pos becomes 7.
// When the function throws, pos keeps its value.
std::int32_t ReadDecimalAt(std::string_view text, int& pos) {
    auto i = static_cast<std::size_t>(std::max(pos, 1) - 1);
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i])) {
        throw std::runtime_error("Number not found");
    }
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the 64-bit value never grows far enough to overflow,
        // however long the run of digits.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            throw std::runtime_error("Number too big");
        }
    }
    pos = static_cast<int>(i) + 1;
    return static_cast<std::int32_t>(value);
}

std::uint64_t LowBitsMask(int n) noexcept {
    if (n <= 0) {
        return 0;
    }
    // Shifting a 64-bit value by 64 is undefined, so the full mask needs its own case. For n = 3
    // the last line gives 8 - 1 = 7.
    if (n >= 64) {
        return ~std::uint64_t{0};
    }
    return (std::uint64_t{1} << n) - 1;
}

// ---- Integer texts.

char HexDigitChar(int digit) noexcept {
    // Only the low four bits are used, so the index stays inside the literal for any argument.
    return "0123456789ABCDEF"[digit & 15];
}

// Fills the text from the right and drops what does not fit: 0x1234 with 2 digits gives "34". The
// count must not be negative, since it becomes the length of the string.
std::string HexDigits(std::uint64_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = HexDigitChar(static_cast<int>(value & 15));
    }
    return text;
}

std::string ByteToHex(std::uint8_t value) {
    return HexDigits(value, 2);
}
std::string WordToHex(std::uint32_t value) {
    return HexDigits(value & 0xFFFF, 4);
}
std::string LongToHex(std::uint32_t value) {
    return HexDigits(value, 8);
}
std::string Int64ToHex(std::int64_t value) {
    return HexDigits(static_cast<std::uint64_t>(value), 16);
}
// Counts the digits the value needs first, so unlike HexDigits it never cuts: 0x12345 with a
// minimum of 4 gives five digits, and 0 needs one.
std::string HexAtLeast(std::uint64_t value, int minDigits) {
    int digits = 1;
    for (std::uint64_t rest = value >> 4; rest != 0; rest >>= 4) {
        ++digits;
    }
    return HexDigits(value, std::max(digits, minDigits));
}

// A negative value is taken as its 64-bit pattern and gives sixteen digits, not four.
std::string Hex4(std::int64_t value) {
    return HexAtLeast(static_cast<std::uint64_t>(value), 4);
}

// Throws for a value outside 24 bits, where ByteToHex and its relatives work on the low bits.
std::string Int24ToHex(std::int64_t value) {
    if (value < 0 || value > 0xFFFFFF) {
        throw std::runtime_error("Range check error");
    }
    return HexDigits(static_cast<std::uint64_t>(value), 6);
}

std::string Int64ToBinText(std::int64_t value) {
    // Unsigned, so that the right shift brings in zeros and the loop ends for negative values too;
    // those give 64 digits. Shorter results are filled up to eight, so 5 gives "00000101" and 0
    // gives eight zeros.
    auto bits = static_cast<std::uint64_t>(value);
    std::string text;
    while (bits != 0) {
        text.insert(text.begin(), static_cast<char>('0' + (bits & 1)));
        bits >>= 1;
    }
    if (text.size() < 8) {
        text.insert(0, 8 - text.size(), '0');
    }
    return text;
}

std::string FloatToIntText(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    // Up to this limit the value is rounded half to even. Above it, a mantissa of 64 bits or fewer
    // leaves no fraction, so the truncation in BigFloatToIntText changes nothing.
    if (x <= 9223372036854775807.0L) {
        return ToCharsText(RoundHalfEven(x), std::chars_format::fixed, 0);
    }
    return BigFloatToIntText(x);
}

// Cuts the fraction where FloatToIntText rounds: 2.9 gives "2" here and "3" there. Only values
// above 1e20 are set to the right in a field of 40 characters; large negative ones are not padded.
std::string BigFloatToIntText(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    if (x > 1e20L) {
        std::string text = ToCharsText(x, std::chars_format::fixed, 0);
        if (text.size() < 40) {
            text.insert(0, 40 - text.size(), ' ');
        }
        return text;
    }
    return ToCharsText(std::trunc(x), std::chars_format::fixed, 0);
}

// ---- Dates.

static std::optional<int> DatePart(std::string_view part, std::size_t maxDigits) {
    // The length limit of 2 or 4 characters, given by the caller, also keeps the number well
    // inside an int.
    if (part.empty() || part.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) {
        return std::nullopt;
    }
    return value;
}

// Answers the day count from 30 December 1899, or -1 for a text that is not a valid date.
// "02.01.1970" gives 25570. Both points are required; a third one lands in the year part and makes
// it invalid.
TDateTime StrToDateDMY(std::string_view text) {
    text = TrimText(text);
    const std::size_t p1 = text.find('.');
    const std::size_t p2 = p1 == std::string_view::npos ? p1 : text.find('.', p1 + 1);
    if (p2 == std::string_view::npos) {
        return -1;
    }
    const auto day = DatePart(text.substr(0, p1), 2);
    const auto month = DatePart(text.substr(p1 + 1, p2 - p1 - 1), 2);
    const std::string_view yearText = text.substr(p2 + 1);
    auto year = DatePart(yearText, 4);
    if (!day || !month || !year) {
        return -1;
    }
    // The length of the text decides, not its value: "49" becomes 2049 and "50" becomes 1950,
    // while "0049" stays the year 49.
    if (yearText.size() <= 2) {
        *year += *year < 50 ? 2000 : 1900;
    }
    // The month is checked before CivilDaysInMonth is called with it, and the year has its century
    // by then, which 29 February depends on.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        *day > CivilDaysInMonth(*year, *month)) {
        return -1;
    }
    constexpr std::int64_t UnixEpochSerial = 25569; // 1 January 1970 counted from 30 December 1899
    return static_cast<TDateTime>(DaysFromCivil(*year, *month, *day) + UnixEpochSerial);
}

// ---- Float texts.

static bool IsWhole(TExtended x) {
    return x == std::trunc(x);
}

static std::string WholeText(TExtended x) {
    return ToCharsText(x, std::chars_format::fixed, 0);
}

// For fixed texts only: in a scientific one it would eat the zeros of the exponent. "2.500"
// becomes "2.5" and "3.000" becomes "3", while "100" has no point and keeps its zeros. The loop
// stops at the point at the latest.
static std::string TrimDecimals(std::string text) {
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

static std::string TrimmedScientific(TExtended x) {
    return std::string(TrimText(ScientificFieldText(x)));
}

std::string FloatToValueText(TExtended x) {
    std::string text = FloatToFieldText(x);
    if (!text.empty() && text[0] == ' ') {
        text.erase(0, 1);
    }
    return text;
}

std::string FloatToText12Trim(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    // Negative values are formatted by magnitude, so the test against 1e-12 below sees only truly
    // small numbers: -2.5 gives "-2.5" here, not the scientific form of FloatToFieldText.
    if (x < 0) {
        return "-" + FloatToText12Trim(-x);
    }
    if (IsWhole(x)) {
        return WholeText(x);
    }
    if (x < 1e-12L) {
        return TrimmedScientific(x);
    }
    return TrimDecimals(FloatToFixedText(12, x));
}

std::string FloatToText12TrimMin1(TExtended x) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    if (x < 0) {
        return "-" + FloatToText12TrimMin1(-x);
    }
    if (x < 1e-12L) {
        return TrimmedScientific(x);
    }
    std::string text = TrimDecimals(FloatToFixedText(12, x));
    // A whole value such as 3 loses all its decimals in the trimming and gets one back, giving
    // "3.0".
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

// Whole values without decimals, others rounded to the decimals, trimmed when asked.
static std::string DecimalsText(TExtended x, int decimals, bool trim) {
    if (!std::isfinite(x)) {
        return SpecialFloatText(x);
    }
    // Whole values have no decimals even when trim is false: with 3 decimals, 2 gives "2" and 2.5
    // gives "2.500".
    if (IsWhole(x)) {
        return WholeText(x);
    }
    std::string text = FloatToFixedText(decimals, x);
    return trim ? TrimDecimals(std::move(text)) : text;
}

std::string FloatToText3(TExtended x) {
    return DecimalsText(x, 3, false);
}
std::string FloatToText2Trim(TExtended x) {
    return DecimalsText(x, 2, true);
}
std::string FloatToText3Trim(TExtended x) {
    return DecimalsText(x, 3, true);
}

std::string FloatToText3TrimMin1(TExtended x) {
    // Tests the value itself, so 2 gives "2.0", while 2.5 takes the other path and gives "2.5".
    if (std::isfinite(x) && IsWhole(x)) {
        return FloatToFixedText(1, x);
    }
    return DecimalsText(x, 3, true);
}

std::string FloatToText6Trim(TExtended x) {
    // From 1e9 up all six decimals stay, for whole values too: 1e9 gives "1000000000.000000".
    // Below that, trimming applies. The comparison is signed, so large negative values are trimmed
    // as well.
    if (x >= 1e9L) {
        return FloatToFixedText(6, x);
    }
    return DecimalsText(x, 6, true);
}

std::string FloatToText6TrimE7(TExtended x) {
    // The same switch at 1e7; below it, whole values keep one decimal, so 5 gives "5.0". NaN fails
    // this comparison and the next test, and is handled in DecimalsText.
    if (x >= 1e7L) {
        return FloatToFixedText(6, x);
    }
    if (std::isfinite(x) && IsWhole(x)) {
        return FloatToFixedText(1, x);
    }
    return DecimalsText(x, 6, true);
}

} // namespace ds
