#include "template/macro_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ds {

int MpPackedItemCount(std::string_view text) {
    if (text.size() < 3 || !IsPackedList(text)) {
        return 0;
    }
    int count = 0;
    for (int pos = 2;;) {
        const int end = PackedItemEnd(text, pos);
        if (end == 0) {
            return count;
        }
        ++count;
        if (end >= static_cast<int>(text.size())) {
            return count;
        }
        pos = end + 1;
    }
}

std::vector<std::string> MpPackedItems(std::string_view text) {
    std::vector<std::string> items;
    int pos = 2;
    for (;;) {
        const int end = PackedItemEnd(text, pos);
        if (end == 0) {
            break;
        }
        items.emplace_back(text.substr(std::size_t(pos - 1), std::size_t(end - pos)));
        pos = end + 1;
    }
    return items;
}

std::string MpGetPackedItem(std::string_view text, int index) {
    if (index < 0) {
        return {};
    }
    int pos = 2;
    for (int i = 0;; ++i) {
        const int end = PackedItemEnd(text, pos);
        if (end == 0) {
            return {};
        }
        if (i == index) {
            return std::string(text.substr(std::size_t(pos - 1), std::size_t(end - pos)));
        }
        pos = end + 1;
    }
}

int MpIndexOfPackedItem(std::string_view text, std::string_view item) {
    int pos = 2;
    for (int i = 0;; ++i) {
        const int end = PackedItemEnd(text, pos);
        if (end == 0) {
            return -1;
        }
        if (text.substr(std::size_t(pos - 1), std::size_t(end - pos)) == item) {
            return i;
        }
        pos = end + 1;
    }
}

static std::string FormatDisplayPart(std::string_view text, bool lineBreaks) {
    // text is a whole packed list. A nested list is shown in brackets with its items separated by
    // ",", without line breaks; it is written out only once it closes, so that an unclosed one is
    // left out. Nesting is followed with a counter, not by recursion: a value may nest as deeply
    // as it is long.
    std::string r = "[";
    std::string nested;
    int depth = 0;
    std::size_t sinceBreak = 0;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        ++sinceBreak;
        if (c == PackOpen) {
            ++depth;
            nested += '[';
            continue;
        }
        if (depth > 0) {
            nested += c == PackClose ? ']' : c == PackSep ? ',' : c;
            if (c == PackClose && --depth == 0) {
                r += nested;
                nested.clear();
            }
            continue;
        }
        if (c != PackSep) {
            r += c;
            continue;
        }
        r += ',';
        // The closing code is at size - 1: break only more than 16 characters before it.
        if (lineBreaks && sinceBreak > 128 && i + 17 < text.size()) {
            r += "\r\n  ";
            sinceBreak = 0;
        }
    }
    r += ']';
    return r;
}

std::string FormatPackedListForDisplay(std::string text, bool lineBreaks) {
    if (!IsPackedList(text)) {
        return text;
    }
    return FormatDisplayPart(text, lineBreaks);
}

std::string RealToMacroText(double x) {
    if (std::isnan(x)) {
        return "NAN";
    }
    if (x < 0) {
        return "-" + RealToMacroText(-x);
    }
    if (std::isinf(x)) {
        return "INF";
    }
    char buf[512];
    // Whole numbers below 2^53 are exact in both forms: written as integers, without the
    // floating-point conversion (arithmetic statements mostly count and address).
    if (x < 9007199254740992.0 && x == static_cast<double>(static_cast<std::int64_t>(x))) {
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(x));
        return std::string(buf, r.ptr);
    }
    if (x == std::trunc(x)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 0);
        return std::string(buf, r.ptr);
    }
    if (x < 1e-12) {
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        return std::string(buf, r.ptr);
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 12);
    std::string s(buf, r.ptr);
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

std::optional<std::int64_t> WholeNumberText(std::string_view text) noexcept {
    const char* digits = text.data();
    std::size_t count = text.size();
    const bool negative = count != 0 && *digits == '-';
    if (negative) {
        ++digits;
        --count;
    }
    // No "-0", no leading zero, no blank or "+": only the one text each number has.
    if (count == 0 || count > 18 || (*digits == '0' && (negative || count > 1))) {
        return std::nullopt;
    }
    std::int64_t n = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // One comparison: a character below "0" wraps round to a large digit.
        const unsigned digit = static_cast<unsigned char>(digits[k]) - unsigned{'0'};
        if (digit > 9) {
            return std::nullopt;
        }
        n = n * 10 + static_cast<std::int64_t>(digit);
    }
    return negative ? -n : n;
}

std::string_view WholeText(std::int64_t value, char* buffer) noexcept {
    // Two digits at a time from the last, into the end of the buffer: the library's to_chars
    // counts the digits first, which takes as long again for the short numbers symbols hold.
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    std::uint64_t u =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* const end = buffer + 20;
    char* p = end;
    while (u >= 100) {
        const auto pair = static_cast<std::size_t>(u % 100) * 2;
        u /= 100;
        p -= 2;
        p[0] = Pairs[pair];
        p[1] = Pairs[pair + 1];
    }
    if (u >= 10) {
        p -= 2;
        p[0] = Pairs[u * 2];
        p[1] = Pairs[u * 2 + 1];
    } else {
        *--p = static_cast<char>('0' + u);
    }
    if (value < 0) {
        *--p = '-';
    }
    return {p, static_cast<std::size_t>(end - p)};
}

std::string DoublePercentSigns(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (const char c : text) {
        r += c;
        if (c == '%') {
            r += '%';
        }
    }
    return r;
}

std::optional<std::int64_t> MpParseInt(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc() || p != last) {
        return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal texts hold all 64 bits and wrap into the signed range.
        const auto v = static_cast<std::int64_t>(magnitude);
        return negative ? static_cast<std::int64_t>(0 - magnitude) : v;
    }
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> MpParseReal(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    if (i >= text.size()) {
        return std::nullopt;
    }
    // A plain decimal integer of up to 15 digits, as most values are, is exact as a double and
    // read in one pass, without the checks below.
    {
        const bool negative = text[i] == '-';
        const std::size_t k = i + (negative ? 1 : 0);
        if (k < text.size() && text.size() - k <= 15) {
            std::int64_t n = 0;
            std::size_t d = k;
            while (d < text.size() && MpIsDigit(text[d])) {
                n = n * 10 + (text[d] - '0');
                ++d;
            }
            if (d == text.size()) {
                const double v = static_cast<double>(n);
                return negative ? -v : v;
            }
        }
    }
    // Only digits, one ".", an exponent and signs: no "inf", "nan" or hexadecimal floats.
    for (std::size_t k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (!(MpIsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) {
            return std::nullopt;
        }
    }
    double v = 0;
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data() + i, last, v);
    if (ec != std::errc() || p != last || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

} // namespace ds
