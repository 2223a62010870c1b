#pragma once
// Small text helpers shared by the template-language units: splitting file bytes into lines,
// trimming blanks and reading numbers the way templates write them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Lines of a text; CR LF, LF and lone CR all end a line. A final line break adds no empty line.
[[nodiscard]] std::vector<std::string> SplitTextLines(std::string_view text);

[[nodiscard]] std::string_view TrimBlanks(std::string_view s) noexcept;
[[nodiscard]] std::string_view TrimLeftBlanks(std::string_view s) noexcept;
[[nodiscard]] std::string_view TrimRightBlanks(std::string_view s) noexcept;

// A signed 64-bit integer: leading blanks and a sign allowed; decimal, or hexadecimal after "$"
// or "0x"/"0X". Trailing blanks are allowed, anything else makes it no number.
[[nodiscard]] std::optional<std::int64_t> ParseInt64(std::string_view text);
// A plain decimal integer (optional sign, blanks around allowed).
[[nodiscard]] std::optional<std::int64_t> ParseDecimal(std::string_view text);
// A real number with "." as the decimal separator (blanks around allowed).
[[nodiscard]] std::optional<double> ParseReal(std::string_view text);

} // namespace ds
