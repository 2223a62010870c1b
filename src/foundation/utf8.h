#pragma once
// Reading UTF-8 sequences out of model text, which holds bytes as read from files: a byte that
// starts no well-formed sequence is left for the caller to treat as it needs.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ds {

// The length of the well-formed UTF-8 sequence at text[at] (no overlong form, no surrogate,
// nothing above U+10FFFF) with its code point; 0 when none starts there.
[[nodiscard]] std::size_t Utf8SequenceAt(std::string_view text, std::size_t at,
                                         std::uint32_t& codePoint) noexcept;

} // namespace ds
