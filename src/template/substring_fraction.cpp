#include "template/substring_fraction.h"

#include <algorithm>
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

double RoundTiesToEven(double v) {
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

namespace {

// x held exactly as mantissa / 2^shift, so that fractions can be compared with it without
// rounding.
struct TDyadic {
    std::uint64_t mantissa = 0;
    int shift = 0;
};

// A fraction of the search; numerators stay below 2 * limit + 2, so they fit.
struct TFrac {
    std::uint64_t p = 0;
    std::uint64_t q = 1;
};

// A 128-bit product, as two halves.
struct TWide {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

} // namespace

static TWide Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xFFFFFFFFu;
    const std::uint64_t aLo = a & mask;
    const std::uint64_t aHi = a >> 32;
    const std::uint64_t bLo = b & mask;
    const std::uint64_t bHi = b >> 32;
    const std::uint64_t ll = aLo * bLo;
    const std::uint64_t lh = aLo * bHi;
    const std::uint64_t hl = aHi * bLo;
    const std::uint64_t hh = aHi * bHi;
    const std::uint64_t middle = (ll >> 32) + (lh & mask) + (hl & mask);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & mask)};
}

// Expects a finite x >= 0 that is not a whole number.
static TDyadic ToDyadic(double x) {
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);
    TDyadic d{static_cast<std::uint64_t>(std::ldexp(fraction, 53)), 53 - exponent};
    while ((d.mantissa & 1) == 0 && d.shift > 0) {
        d.mantissa >>= 1;
        --d.shift;
    }
    return d;
}

// The sign of f.p / f.q - x, exact: compares f.p * 2^shift with mantissa * f.q.
static int CompareWith(const TFrac& f, const TDyadic& x) {
    const TWide product = Multiply(x.mantissa, f.q);
    TWide whole; // product >> shift
    bool remainder = false;
    if (x.shift >= 128) {
        remainder = product.hi != 0 || product.lo != 0;
    } else if (x.shift >= 64) {
        const int s = x.shift - 64;
        whole.lo = product.hi >> s;
        remainder = product.lo != 0 || (s > 0 && (product.hi << (64 - s)) != 0);
    } else if (x.shift > 0) {
        const int s = x.shift;
        whole.hi = product.hi >> s;
        whole.lo = (product.lo >> s) | (product.hi << (64 - s));
        remainder = (product.lo << (64 - s)) != 0;
    } else {
        whole = product;
    }
    if (whole.hi != 0 || f.p < whole.lo) {
        return -1;
    }
    if (f.p > whole.lo) {
        return 1;
    }
    return remainder ? -1 : 0;
}

static TFrac Step(const TFrac& a, const TFrac& b, std::uint64_t k) {
    return {a.p + k * b.p, a.q + k * b.q};
}

// The largest k >= 1 for which a + k * b (as mediants) still lies on the side `side` of x and
// has a denominator of at most maxDen; a + b is known to qualify. Galloping keeps the number of
// comparisons logarithmic in k.
static std::uint64_t LargestStep(const TFrac& a, const TFrac& b, const TDyadic& x, int side,
                                 std::uint64_t maxDen) {
    const std::uint64_t limit = (maxDen - a.q) / b.q;
    std::uint64_t good = 1;
    std::uint64_t bad = limit + 1;
    for (std::uint64_t k = 2; k <= limit; k = k > limit / 2 ? limit + 1 : k * 2) {
        if (CompareWith(Step(a, b, k), x) != side) {
            bad = k;
            break;
        }
        good = k;
    }
    while (bad - good > 1) {
        const std::uint64_t middle = good + (bad - good) / 2;
        (CompareWith(Step(a, b, middle), x) == side ? good : bad) = middle;
    }
    return good;
}

// The limit as a double that never rounds up past it: near the top of the 64-bit range the
// nearest double is 2^63, which no numerator may reach.
static double LimitAsDouble(std::int64_t limit) {
    const double cap = static_cast<double>(limit);
    return cap < 0x1p63 ? cap : std::nextafter(0x1p63, 0.0);
}

// The largest denominator the plain search reaches: it stops at the first denominator whose
// rounded numerator exceeds the limit, and the rounded numerator grows with the denominator.
static std::int64_t LargestDenominator(double x, std::int64_t limit, double cap) {
    std::int64_t good = 1;
    std::int64_t bad = limit;
    if (RoundTiesToEven(x * static_cast<double>(limit)) <= cap) {
        return limit;
    }
    while (bad - good > 1) {
        const std::int64_t middle = good + (bad - good) / 2;
        const bool fits = RoundTiesToEven(x * static_cast<double>(middle)) <= cap;
        (fits ? good : bad) = middle;
    }
    return good;
}

// The error the plain search sees for a denominator, computed the same way so that ties and
// rounding come out alike.
static double ErrorAt(double x, std::int64_t d, double& numerator) {
    numerator = RoundTiesToEven(x * static_cast<double>(d));
    return std::fabs(numerator / static_cast<double>(d) - x);
}

TFraction ComputeFraction(double x, std::int64_t limit) {
    if (!(x >= 0) || limit < 1 || x > LimitAsDouble(limit)) {
        throw std::runtime_error("Incorrect input values");
    }
    const double whole = std::floor(x);
    if (whole == x) {
        return {static_cast<std::int64_t>(x), 1};
    }
    // The closest fraction with a denominator up to maxDen is one of the two neighbours of x
    // among all such fractions; the Stern-Brocot descent finds them in big strides.
    const auto maxDen =
        static_cast<std::uint64_t>(LargestDenominator(x, limit, LimitAsDouble(limit)));
    const TDyadic exact = ToDyadic(x);
    TFrac below{static_cast<std::uint64_t>(whole), 1};
    TFrac above{below.p + 1, 1};
    while (below.q + above.q <= maxDen) {
        const TFrac mediant = Step(below, above, 1);
        const int side = CompareWith(mediant, exact);
        if (side == 0) {
            below = above = mediant;
            break;
        }
        if (side < 0) {
            below = Step(below, above, LargestStep(below, above, exact, -1, maxDen));
        } else {
            above = Step(above, below, LargestStep(above, below, exact, 1, maxDen));
        }
    }
    // Among equal errors the plain search keeps the smallest denominator.
    const auto first = static_cast<std::int64_t>(std::min(below.q, above.q));
    const auto second = static_cast<std::int64_t>(std::max(below.q, above.q));
    double firstNumerator = 0;
    double secondNumerator = 0;
    const double firstError = ErrorAt(x, first, firstNumerator);
    const double secondError = ErrorAt(x, second, secondNumerator);
    if (secondError < firstError) {
        return {static_cast<std::int64_t>(secondNumerator), second};
    }
    return {static_cast<std::int64_t>(firstNumerator), first};
}

} // namespace ds
