#pragma once
// Case folding and comparison of ASCII letters only. Other bytes compare as they are, so
// results never depend on the user's locale. One comparator serves sorting and searching.

#include <cstddef>
#include <string>
#include <string_view>

namespace ds {

constexpr char AsciiUpper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
constexpr char AsciiLower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Negative, zero or positive like strcmp, ignoring the case of ASCII letters. Bytes compare as
// unsigned values after folding letters to upper case.
constexpr int CompareText(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

// Case-sensitive counterpart of CompareText, comparing bytes as unsigned values.
constexpr int CompareStr(std::string_view a, std::string_view b) noexcept {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

constexpr bool SameText(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

constexpr bool StartsText(std::string_view prefix, std::string_view text) noexcept {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

constexpr bool EndsText(std::string_view suffix, std::string_view text) noexcept {
    return text.size() >= suffix.size() &&
           SameText(suffix, text.substr(text.size() - suffix.size()));
}

inline std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        c = AsciiUpper(c);
    }
    return r;
}

inline std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        c = AsciiLower(c);
    }
    return r;
}

// Position of needle in text ignoring ASCII case, or npos.
constexpr std::size_t FindText(std::string_view text, std::string_view needle,
                               std::size_t from = 0) noexcept {
    if (needle.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (SameText(text.substr(i, needle.size()), needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Strict-weak ordering for std containers keyed by names in any case.
struct TextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return CompareText(a, b) < 0;
    }
};

} // namespace ds
