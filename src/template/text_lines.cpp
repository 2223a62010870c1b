/*
 * Turns raw text into lines and lines into numbers, and reports unreadable numbers as an empty
 * optional, not an exception. The trimming functions return views into the caller's text, which
 * must outlive the result, while the split lines are owned copies. The number readers trim blanks
 * first, then require std::from_chars to use up the whole rest, so "12 a" is no number.
 */
#include "template/text_lines.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ds {

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // CR LF is one line end: without this step "a\r\nb" would give an empty line between "a"
        // and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    // Text after the last break counts only when there is some: "a\n" gives one line, "\n" one
    // empty line and "" none.
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

static bool IsTextBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeftBlanks(std::string_view s) noexcept {
    while (!s.empty() && IsTextBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view TrimRightBlanks(std::string_view s) noexcept {
    while (!s.empty() && IsTextBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view TrimBlanks(std::string_view s) noexcept {
    return TrimRightBlanks(TrimLeftBlanks(s));
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Rejects a second sign, as in "--5" or "$-5", and a sign or "$" with nothing after it.
    if (s.empty() || s.front() == '-' || s.front() == '+') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    // Hexadecimal texts name bit patterns, so the full 64 bits are accepted; decimal ones must fit.
    if (base == 10 &&
        magnitude > (negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1)) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    // Negation is done unsigned because the smallest value has no positive counterpart: for
    // "-9223372036854775808" the magnitude is 2^63, and 0 - 2^63 is 2^63 again, which converts to
    // the minimum. "$FFFFFFFFFFFFFFFF" gives -1.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : value;
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseReal(std::string_view text) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // std::from_chars also reads "inf" and "nan", which are refused here.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace ds
