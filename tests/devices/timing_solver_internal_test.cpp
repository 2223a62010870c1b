/*
 * Checks the two conversions from long double to a 64-bit count. NearestCount rounds halves to
 * even and gives no value for what does not fit; TruncatedCount cuts toward zero and stops at the
 * ends of the range. Tables fix the results at halves, at the limits and for NaN. NearestCount is
 * also compared with ReferenceNearest around the powers of two up to 2^64, so the tables and the
 * reference back each other up.
 */
#include "devices/timing_solver_internal.h"

#include "foundation/number_conv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr long double TwoTo52 = 4503599627370496.0L;
constexpr long double TwoTo62 = 4611686018427387904.0L;
constexpr long double TwoTo63 = 9223372036854775808.0L;

// Serves only as a label for failing cases. The cast to double can merge neighbours such as 4 and
// the long double just below it, so two cases may print alike.
std::string Text(long double x) {
    return std::to_string(static_cast<double>(x));
}

// The rounding the solvers' results were made with: round half to even, then the plain
// conversion where the result fits.
std::optional<std::int64_t> ReferenceNearest(long double x) {
    const long double r = RoundHalfEven(x);
    // Written as a negated range so that NaN, for which both comparisons are false, also gives no
    // value. The upper bound is open because 2^63 is one more than Int64Max, while -2^63 is
    // Int64Min itself.
    if (!(r >= -TwoTo63 && r < TwoTo63)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(r);
}

TEST(CountRounding, NearestCountRoundsHalfToEvenWithinTheRange) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        long double x;
        std::optional<std::int64_t> count;
    } cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-2.5L, -2},
        {std::nextafter(0.5L, 1.0L), 1},
        {TwoTo52 + 0.5L, 4503599627370496},
        {TwoTo52 + 1.5L, 4503599627370498},
        {TwoTo62 + 0.5L, 4611686018427387904},
        {TwoTo62 + 1.5L, 4611686018427387906},
        {TwoTo63 - 1, Int64Max},
        {TwoTo63 - 1.5L, Int64Max - 1},
        // The half below 2^63 rounds to the even 2^63, which no longer fits.
        {TwoTo63 - 0.5L, std::nullopt},
        {TwoTo63, std::nullopt},
        {-TwoTo63, Int64Min},
        {-TwoTo63 + 0.5L, Int64Min},
        {-TwoTo63 - 1, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.x));
        EXPECT_EQ(NearestCount(c.x), c.count);
        EXPECT_EQ(NearestCount(c.x), ReferenceNearest(c.x));
    }
    // Quarters on both sides of every power of two the conversion passes.
    for (int e = 0; e <= 64; ++e) {
        // From 2^62 up some of the quarters are lost in the addition. That does no harm here, as
        // both conversions get the same x.
        const long double p = std::ldexp(1.0L, e);
        for (const long double step : {-1.25L, -0.75L, -0.5L, -0.25L, 0.0L, 0.25L, 0.5L, 1.75L}) {
            for (const long double x : {p + step, -p + step}) {
                SCOPED_TRACE(Text(x));
                EXPECT_EQ(NearestCount(x), ReferenceNearest(x));
            }
        }
    }
}

TEST(CountRounding, TruncatedCountCutsTowardZeroAndSaturates) {
    const long double belowFour = std::nextafter(4.0L, 0.0L);
    // Past either end the result stays at the limit, so 1e30 gives Int64Max, and NaN gives 0.
    const struct {
        long double x;
        std::int64_t count;
    } cases[] = {
        {7.0L, 7},
        {3.75L, 3},
        {-3.75L, -3},
        // Nearer 4 than any double below it: a detour through a double must not round it up.
        {belowFour, 3},
        {-belowFour, -3},
        {std::nextafter(1.0L, 0.0L), 0},
        {std::nextafter(-1.0L, 0.0L), 0},
        {TwoTo52 - 0.5L, 4503599627370495},
        {-(TwoTo52 - 0.5L), -4503599627370495},
        {std::nextafter(TwoTo52, 0.0L), 4503599627370495},
        {TwoTo52 + 0.5L, 4503599627370496},
        {TwoTo62 + 0.5L, 4611686018427387904},
        {TwoTo63, Int64Max},
        {1e30L, Int64Max},
        {-TwoTo63, Int64Min},
        {-1e30L, Int64Min},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.x));
        EXPECT_EQ(TruncatedCount(c.x), c.count);
    }
}

} // namespace
} // namespace ds
