#pragma once
// The text and number work behind "%substring" and "%compute_fraction": cutting a value by
// position and finding the closest fraction with a bounded numerator and denominator, and the
// rounding of halves to even that the fraction and the computing directive share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

// count characters of value from the 1-based position start; nullopt when start < 1,
// count < 0 or the range passes the end of the value.
[[nodiscard]] std::optional<std::string> SubstringOf(std::string_view value, std::int64_t start,
                                                     std::int64_t count);

// v rounded to a whole number, a half to the even neighbour, whatever floating-point rounding
// mode is in force; the computing directive rounds its operands the same way.
[[nodiscard]] double RoundTiesToEven(double v);

struct TFraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
};

// The fraction closest to x with numerator and denominator at most limit; numerators are x
// times the denominator rounded half to even, and among equal errors the smallest denominator
// wins. Throws std::runtime_error "Incorrect input values" when x > limit, limit < 1 or x < 0.
[[nodiscard]] TFraction ComputeFraction(double x, std::int64_t limit);

} // namespace ds
