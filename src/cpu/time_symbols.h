#pragma once
// The time, frequency and tick symbols that hardware items and the CPU bean hand to templates:
// a time in every unit a template may want, in plain form and, for targets without floating
// point, as a mantissa R and exponent E with value = R / 256^E.

#include "cpu/symbol_defs.h"
#include "foundation/extended.h"

#include <cstdint>
#include <string_view>

namespace ds {

// Bits of the options word of time symbols.
namespace TimeSymbolOption {
inline constexpr std::uint16_t Ticks = 0x1;
inline constexpr std::uint16_t PlainTime = 0x2;
inline constexpr std::uint16_t Real = 0x4;
inline constexpr std::uint16_t ScaledTime = 0x8;
inline constexpr std::uint16_t PlainFrequency = 0x10;
inline constexpr std::uint16_t ScaledFrequency = 0x20;
inline constexpr std::uint16_t Truncate = 0x40;
inline constexpr std::uint16_t RoundUp = 0x80;
// The value is a rate per microsecond, not a duration.
inline constexpr std::uint16_t Rate = 0x100;
} // namespace TimeSymbolOption

// The symbols of a time in microseconds; a negative time makes each asked-for symbol "undef".
[[nodiscard]] TSymbolDefs TimeValueSymbols(int number, bool numbered, std::uint16_t options,
                                           std::string_view name, TExtended time);
// The symbols of one value in one unit: name + unit in plain form, name + "R" + unit and name +
// "E" + unit in mantissa/exponent form; "toobig" above 2147483647.
[[nodiscard]] TSymbolDefs ScaledValueSymbols(bool asList, std::string_view name,
                                             std::string_view unit, bool plain, bool scaled,
                                             TExtended value);
// The tick symbols and the time they last at the clock (MHz) divided by the crystal-to-clock
// ratio; a clock below 1e-9 leaves the time unknown.
[[nodiscard]] TSymbolDefs TicksSymbols(int number, bool numbered, std::uint16_t options,
                                       std::string_view name, TExtended ticks, TExtended clock,
                                       TExtended xtalToClockRatio);

} // namespace ds
