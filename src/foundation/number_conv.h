#pragma once
// Numbers to text and back in fixed forms that never depend on the user's locale: the decimal
// point is always ".", there is no thousands separator. Data files, property items and generated
// code all go through these converters.

#include "foundation/extended.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

// The standard integer form of data files: leading blanks, an optional sign, then decimal digits
// or hexadecimal digits after "$" or "0x"; nothing may follow. Hexadecimal texts take up to 64
// bits and wrap into the signed range ("$FFFFFFFFFFFFFFFF" is -1). nullopt for anything else,
// decimal overflow included.
[[nodiscard]] std::optional<std::int64_t> TryStrToInt64(std::string_view text);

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

} // namespace ds
