#pragma once
// Texts as the template language carries them: packed lists (code 1, items separated by code 3,
// code 2; items may nest), numbers written back into symbol values, and small scanning helpers
// shared by the macro processor's units.

#include "foundation/packed_list.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr char PackOpen = PackedListOpen;
inline constexpr char PackClose = PackedListClose;
inline constexpr char PackSep = PackedListSeparator;

// The helpers below walk the items of the outer level, nested lists counting as one item each
// (the shared PackedItemCount, GetPackedItem and IndexOfPackedItem count every separator).

// Items at the outer level; 0 for a text shorter than three characters or not packed.
[[nodiscard]] int MpPackedItemCount(std::string_view text);
// The item of that zero-based index; empty when there is none.
[[nodiscard]] std::string MpGetPackedItem(std::string_view text, int index);
// Zero-based index of the first item equal to the text (case counts); -1 when absent.
[[nodiscard]] int MpIndexOfPackedItem(std::string_view text, std::string_view item);
[[nodiscard]] std::vector<std::string> MpPackedItems(std::string_view text);

// Display form of a packed list: the outer codes become "[" and "]", outer separators ",";
// nested lists are formatted the same way. With lineBreaks, CR LF and two blanks follow a comma
// once more than 128 characters have passed since the last break.
[[nodiscard]] std::string FormatPackedListForDisplay(std::string text, bool lineBreaks);

// A number as symbols carry it: "-" and the text of -x when negative, integral values without
// decimals, values below 1e-12 in exponent notation, others rounded to 12 decimals with trailing
// zeros and point removed.
[[nodiscard]] std::string RealToMacroText(double x);
// The whole number whose text std::to_chars writes, of at most 18 digits: MpParseInt reads that
// text as the number and MpParseReal as its conversion to double, so that arithmetic may take
// the number for the text.
[[nodiscard]] std::optional<std::int64_t> WholeNumberText(std::string_view text) noexcept;
// The text std::to_chars writes for a whole number, into a buffer of at least 20 characters.
[[nodiscard]] std::string_view WholeText(std::int64_t value, char* buffer) noexcept;
// Every "%" doubled, so that the text passes in-line expansion unchanged.
[[nodiscard]] std::string DoublePercentSigns(std::string_view text);

// A 64-bit integer: leading blanks and a sign allowed; decimal, or hexadecimal after "$" or "0x".
[[nodiscard]] std::optional<std::int64_t> MpParseInt(std::string_view text) noexcept;
// A real number with "." as decimal separator; nothing may follow.
[[nodiscard]] std::optional<double> MpParseReal(std::string_view text) noexcept;

// The end of a macro argument that starts at pos: its first "," or the ")" outside the
// parentheses it opens; it takes every other character.
[[nodiscard]] constexpr std::size_t ArgumentEnd(std::string_view text, std::size_t pos) noexcept {
    for (int depth = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        // Letters, digits and most signs come after these three in the code table.
        if (static_cast<unsigned char>(c) > ',') {
            continue;
        }
        if (c == ',' || (c == ')' && depth-- == 0)) {
            break;
        }
        depth += c == '(' ? 1 : 0;
    }
    return pos;
}

[[nodiscard]] constexpr bool MpIsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool MpIsLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
[[nodiscard]] constexpr bool MpIsQuote(char c) noexcept {
    return c == '"' || c == '\'' || c == '`';
}
// Equal texts. Names are short: a plain loop compares them sooner than a library call starts.
[[nodiscard]] constexpr bool MpSameBytes(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

namespace detail {
template <class Word> void CopyInTwoWords(char* to, const char* from, std::size_t n) noexcept {
    Word a{};
    Word b{};
    std::memcpy(&a, from, sizeof a);
    std::memcpy(&b, from + n - sizeof b, sizeof b);
    std::memcpy(to, &a, sizeof a);
    std::memcpy(to + n - sizeof b, &b, sizeof b);
}
template <class Word> bool SameInTwoWords(const char* a, const char* b, std::size_t n) noexcept {
    Word a0{};
    Word a1{};
    Word b0{};
    Word b1{};
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&a1, a + n - sizeof a1, sizeof a1);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&b1, b + n - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
} // namespace detail

namespace detail {
inline constexpr std::uint64_t Ones = 0x0101010101010101u;
inline constexpr std::uint64_t Highs = 0x8080808080808080u;

// The high bit of each byte of word that equals c, and possibly of a byte c ^ 1 just above one
// (the borrow of the subtraction runs upwards); zero exactly when no byte equals c.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) noexcept {
    const std::uint64_t x = word ^ (Ones * static_cast<unsigned char>(c));
    return (x - Ones) & ~x & Highs;
}

inline std::uint64_t LoadWord(const char* p) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    return word;
}
} // namespace detail

// Bit 0 when the text holds a "%", bit 1 when it holds a tab. Values are short: one word takes
// a short one whole (two overlapping halves, or three bytes, one of them twice, for the
// shortest), and longer ones are read a word at a time.
[[gnu::always_inline]] inline unsigned PercentOrTab(std::string_view s) noexcept {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t percent = 0;
    std::uint64_t tab = 0;
    const auto look = [&](std::uint64_t word) {
        percent |= detail::BytesEqual(word, '%');
        tab |= detail::BytesEqual(word, '\t');
    };
    if (n >= 8) {
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            look(detail::LoadWord(p + k));
        }
        if (k < n) {
            look(detail::LoadWord(p + n - 8));
        }
    } else if (n >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        look(low | (std::uint64_t{high} << 32));
    } else if (n > 0) {
        // The unused bytes stay zero, which neither "%" nor a tab is.
        const auto byte = [&](std::size_t k) {
            return std::uint64_t{static_cast<unsigned char>(p[k])};
        };
        look(byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
    }
    return (percent != 0 ? 1u : 0u) | (tab != 0 ? 2u : 0u);
}

// a == b without a call for the short texts conditions compare (a value with a quoted text):
// two overlapping words, or three bytes for the shortest, cover every length up to 16.
[[gnu::always_inline]] inline bool SameBytes(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    if (n > 16) {
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
    if (n >= 8) {
        return detail::SameInTwoWords<std::uint64_t>(a.data(), b.data(), n);
    }
    if (n >= 4) {
        return detail::SameInTwoWords<std::uint32_t>(a.data(), b.data(), n);
    }
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// n bytes of text copied without a call when short (names, values, the text between macros):
// two overlapping words, or three bytes for the shortest, cover every length up to 16. A short
// source is read whole before anything is written, and a longer one is moved, so the source may
// overlap the target (a symbol's value written over itself).
[[gnu::always_inline]] inline void CopyText(char* to, const char* from, std::size_t n) noexcept {
    if (n > 16) {
        std::memmove(to, from, n);
    } else if (n >= 8) {
        detail::CopyInTwoWords<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        detail::CopyInTwoWords<std::uint32_t>(to, from, n);
    } else if (n > 0) {
        const char a = from[0];
        const char b = from[n / 2];
        const char c = from[n - 1];
        to[0] = a;
        to[n / 2] = b;
        to[n - 1] = c;
    }
}

} // namespace ds
