#pragma once
// Numbers to text and back in fixed forms that never depend on the user's locale: the decimal
// point is always ".", there is no thousands separator. Data files, property items and generated
// code all go through these converters.

#include "foundation/extended.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The standard integer form of data files: leading blanks, an optional sign, then decimal digits
// or hexadecimal digits after "$" or "0x"; nothing may follow. Hexadecimal texts take up to 64
// bits and wrap into the signed range ("$FFFFFFFFFFFFFFFF" is -1). nullopt for anything else,
// decimal overflow included.
[[nodiscard]] std::optional<std::int64_t> TryStrToInt64(std::string_view text);
// TryStrToInt64 of a value that must fit a signed 32-bit integer; nullopt beyond that range
// ("$FFFFFFFF" included).
[[nodiscard]] std::optional<std::int32_t> TryStrToInt32(std::string_view text);
// TryStrToInt64 for a value that must be a number; throws "'TEXT' is not a valid integer value"
// otherwise.
[[nodiscard]] std::int64_t StrToInt64(std::string_view text);
// The boolean forms of data files: "YES" in any letter case or exactly "1" is true, "NO" in any
// letter case or exactly "0" is false; nullopt for any other text. Blanks are not trimmed: each
// reader decides that, and what another text means, by its own file's rule.
[[nodiscard]] std::optional<bool> TryStrToBool(std::string_view text);
// A decimal 32-bit number with an optional "+" and nothing around it; throws
// "'TEXT' is not a valid integer value" otherwise.
[[nodiscard]] std::int32_t StrToInt32(std::string_view text);

// The strict float form: leading blanks, an optional sign, digits with at most one ".", an
// optional exponent ("E" or "e", optional sign, digits); nothing may follow. nullopt for anything
// else: an empty text, a ",", "INF"/"NAN", a value beyond the extended range.
[[nodiscard]] std::optional<TExtended> TryStrToFloat(std::string_view text);

// TryStrToFloat; throws "Incorrect number format" when the text is not such a number.
[[nodiscard]] TExtended StrToFloatStrict(std::string_view text);

// Rounds to the nearest integer with ties to the even neighbour.
[[nodiscard]] TExtended RoundHalfEven(TExtended x);

// X with exactly N decimals. A value with a fractional part is first rounded to N decimals (ties
// to even), unless N is 15 or more or X times ten to the N leaves the signed 64-bit range.
[[nodiscard]] std::string FloatToFixedText(int decimals, TExtended x);

// The form of float fields in data files: a whole number without decimals ("3", "-40"); a value
// below 1e-12, every negative value included, in the 23-character scientific form
// ("-2.50000000000000E+0000", a blank in place of the sign when positive); otherwise 12 decimals.
[[nodiscard]] std::string FloatToFieldText(TExtended x);

// Always the 23-character scientific form: " 4.00000000000000E+0000", "-" in place of the blank
// for a negative value.
[[nodiscard]] std::string FloatToScientificText(TExtended x);

// The radixes in which an integer item may show its value.
enum class TIntgBase : std::uint8_t { radix2 = 0, radix8 = 1, radix10 = 2, radix16 = 3 };

// A set of radixes (the enabled radixes of an integer item).
class TIntgBases {
public:
    constexpr TIntgBases() noexcept = default;
    constexpr TIntgBases(std::initializer_list<TIntgBase> bases) noexcept {
        for (const TIntgBase b : bases) {
            Include(b);
        }
    }
    [[nodiscard]] constexpr bool Contains(TIntgBase b) const noexcept {
        return (m_bits & Bit(b)) != 0;
    }
    constexpr void Include(TIntgBase b) noexcept {
        m_bits = static_cast<std::uint8_t>(m_bits | Bit(b));
    }
    constexpr void Exclude(TIntgBase b) noexcept {
        m_bits = static_cast<std::uint8_t>(m_bits & ~Bit(b));
    }
    [[nodiscard]] constexpr bool Empty() const noexcept { return m_bits == 0; }
    friend constexpr bool operator==(TIntgBases, TIntgBases) noexcept = default;

private:
    static constexpr std::uint8_t Bit(TIntgBase b) noexcept {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(b));
    }
    std::uint8_t m_bits = 0;
};

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// Radix 2, 8, 10 or 16 by base ("Unknown base" otherwise). A leading "-" negates; every other
// character must be a digit of the radix ("Unknown char"); "Unknown Text" for an empty text;
// "Number too big" when a digit is added to a value of 2^60 or more; "Integer overflow" beyond
// the signed 64-bit range. A lone "-" gives 0.
[[nodiscard]] std::int64_t StrToIntBase(std::string_view text, TIntgBase base);
// Base-2 digits from the first character, stopping silently at any other character.
[[nodiscard]] std::int64_t BinToInt64(std::string_view text) noexcept;
// Hexadecimal digits from the first character, stopping silently at any other character;
// "Error in value" for an empty text.
[[nodiscard]] std::int64_t HexToInt64(std::string_view text);
[[nodiscard]] std::int64_t HexToInt64Def(std::string_view text, std::int64_t def) noexcept;
// As HexToInt: "Unknown hex character", "Integer overflow" above 2147483647.
[[nodiscard]] std::int32_t HexToIntChecked(std::string_view text);
// Skips blanks and tabs at the 1-based pos, reads decimal digits and leaves pos after them.
// Throws "Number not found" when no digit is there and "Number too big" beyond 32 bits.
[[nodiscard]] std::int32_t ReadDecimalAt(std::string_view text, int& pos);
// 2^n - 1 (all ones for n of 64 or more, 0 for n of 0 or less).
[[nodiscard]] std::uint64_t LowBitsMask(int n) noexcept;

// Upper-case hexadecimal with leading zeros: 2, 4, 8 and 16 digits.
[[nodiscard]] std::string ByteToHex(std::uint8_t value);
[[nodiscard]] std::string WordToHex(std::uint32_t value);
[[nodiscard]] std::string LongToHex(std::uint32_t value);
[[nodiscard]] std::string Int64ToHex(std::int64_t value);
// Upper-case hexadecimal in exactly the given number of digits: leading zeros added, the digits
// above them dropped.
[[nodiscard]] std::string HexDigits(std::uint64_t value, int digits);
// Upper-case hexadecimal with as many digits as needed, at least minDigits.
[[nodiscard]] std::string HexAtLeast(std::uint64_t value, int minDigits);
// HexAtLeast with 4 digits; a negative value gives its 16 digits of two's complement.
[[nodiscard]] std::string Hex4(std::int64_t value);
// 6 digits; throws "Range check error" for a value outside 0..0xFFFFFF.
[[nodiscard]] std::string Int24ToHex(std::int64_t value);
// "0".."9", "A".."F" for 0..15.
[[nodiscard]] char HexDigitChar(int digit) noexcept;
// Base-2 digits from the highest set bit, never fewer than 8 (negative values as 64 bits).
[[nodiscard]] std::string Int64ToBinText(std::int64_t value);
// X rounded to an integer (ties to even); values beyond the signed 64-bit range through
// BigFloatToIntText.
[[nodiscard]] std::string FloatToIntText(TExtended x);
// Above 1e20 the integer text right-aligned in 40 characters; otherwise the integer digits.
[[nodiscard]] std::string BigFloatToIntText(TExtended x);

// "D.M.YYYY" (surrounding blanks ignored) as a date, -1 for anything else. Years of one or two
// digits are taken in 1950..2049. Dates that files and web pages carry; what a user types into a
// date item is read by the item's own short-date rule ("/" and "-" too), which this one is not.
[[nodiscard]] TDateTime StrToDateDMY(std::string_view text);

// Float texts. "Trim" forms drop trailing zeros and a trailing point; "Min1" forms keep at least
// one decimal. Whole values are written without decimals unless said otherwise.
// As FloatToFieldText, the scientific form without its leading blank.
[[nodiscard]] std::string FloatToValueText(TExtended x);
[[nodiscard]] std::string FloatToText12Trim(TExtended x);
// Absolute values below 1e-12, zero included, in the trimmed scientific form.
[[nodiscard]] std::string FloatToText12TrimMin1(TExtended x);
[[nodiscard]] std::string FloatToText3(TExtended x);
[[nodiscard]] std::string FloatToText2Trim(TExtended x);
[[nodiscard]] std::string FloatToText3Trim(TExtended x);
// Whole values with 1 decimal ("2.0").
[[nodiscard]] std::string FloatToText3TrimMin1(TExtended x);
// From 1e9 on, whole values too, 6 decimals untrimmed.
[[nodiscard]] std::string FloatToText6Trim(TExtended x);
// Whole values with 1 decimal; from 1e7 on 6 decimals untrimmed. The property items use it.
[[nodiscard]] std::string FloatToText6TrimE7(TExtended x);

} // namespace ds
