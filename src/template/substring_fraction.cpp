#include "template/substring_fraction.h"

#include <cmath>
#include <stdexcept>

namespace ds {

std::optional<std::string> SubstringOf(std::string_view value, std::int64_t start,
                                       std::int64_t count) {
    const auto length = static_cast<std::int64_t>(value.size());
    if (start <= 0 || count < 0 || start > length + 1 || count > length + 1 - start) {
        return std::nullopt;
    }
    return std::string(
        value.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

// Halves go to the even neighbour, independent of the floating-point rounding mode in force.
static double RoundHalfEven(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff < 0.5) {
        return lower;
    }
    if (diff > 0.5) {
        return lower + 1;
    }
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

TFraction ComputeFraction(double x, std::int64_t limit) {
    if (!(x >= 0) || limit < 1 || x > static_cast<double>(limit)) {
        throw std::runtime_error("Incorrect input values");
    }
    TFraction best{static_cast<std::int64_t>(RoundHalfEven(x)), 1};
    double bestError = static_cast<double>(limit);
    for (std::int64_t d = 1; d <= limit; ++d) {
        const double numerator = RoundHalfEven(x * static_cast<double>(d));
        if (numerator > static_cast<double>(limit)) {
            break;
        }
        const double error = std::fabs(numerator / static_cast<double>(d) - x);
        if (error < bestError) {
            bestError = error;
            best = {static_cast<std::int64_t>(numerator), d};
        }
        if (bestError == 0) {
            break; // no larger denominator can win any more
        }
    }
    return best;
}

} // namespace ds
