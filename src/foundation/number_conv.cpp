#include "foundation/number_conv.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ds {

static bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

static int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

static std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

// Hexadecimal digits to the end of the text, at most 64 bits.
static std::optional<std::uint64_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int d = HexValue(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(d);
    }
    return value;
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    std::size_t i = SkipBlanks(text, 0);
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
    if (magnitude > MaxPositive + 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(0 - magnitude);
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
        if (i == expStart) {
            return false;
        }
    }
    return i == s.size();
}

// For a text out of the float range: whether it is too small rather than too large, that is its
// first significant digit stands below the units place once the exponent is applied.
static bool IsTinyMagnitude(std::string_view s) {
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
    if (std::from_chars(s.data() + digits, s.data() + s.size(), exponent).ec != std::errc()) {
        return negativeExp;
    }
    return *first + (negativeExp ? -exponent : exponent) < 0;
}

std::optional<TExtended> TryStrToFloat(std::string_view text) {
    std::size_t i = SkipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view body = text.substr(i);
    if (!IsStrictFloatSyntax(body)) {
        return std::nullopt;
    }
    TExtended value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (end != body.data() + body.size()) {
        return std::nullopt;
    }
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
    // nearbyint honours the current rounding mode, which is round-to-nearest-even by default.
    return std::nearbyint(x);
}

static std::string SpecialFloatText(TExtended x) {
    if (std::isnan(x)) {
        return "NAN";
    }
    return x < 0 ? "-INF" : "INF";
}

static std::string ToCharsText(TExtended x, std::chars_format format, int precision) {
    char buffer[6000];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
    if (r.ec != std::errc()) {
        return SpecialFloatText(x);
    }
    std::string text(buffer, r.ptr);
    // A negative zero has no meaning in a data file.
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

static TExtended PowerOfTen(int n) {
    TExtended p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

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
        if (scaled >= -Limit && scaled <= Limit) {
            x = RoundHalfEven(scaled) / PowerOfTen(decimals);
        }
    }
    return ToCharsText(x, std::chars_format::fixed, decimals);
}

// "-2.50000000000000E+0000": the sign or a blank, one digit, 14 decimals, a 4-digit exponent.
static std::string ScientificFieldText(TExtended x) {
    std::string text = ToCharsText(x, std::chars_format::scientific, 14);
    const std::size_t e = text.find('e');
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

} // namespace ds
