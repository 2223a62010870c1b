#pragma once
// The one key table of stored shortcuts (the help menu's entries and the external tools): the
// key code in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000, the encoding of the shortcut
// editor the files were written with. The names are the portable key names of the windows'
// shortcut texts, so the windows translate through the text alone.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

inline constexpr std::uint16_t HotKeyShift = 0x2000;
inline constexpr std::uint16_t HotKeyCtrl = 0x4000;
inline constexpr std::uint16_t HotKeyAlt = 0x8000;
inline constexpr std::uint16_t HotKeyCodeMask = 0x00FF;

// The name of a key code: "A", "7", "F9", "PgUp", "+"; empty for a code without a key here.
[[nodiscard]] std::string HotKeyName(std::uint8_t code);
// The key code of a name of HotKeyName, 0 for any other text.
[[nodiscard]] std::uint8_t HotKeyCodeOfName(std::string_view name);
// The whole shortcut text, "Ctrl+Alt+Shift+F9"; empty for 0 or a key without a name.
[[nodiscard]] std::string HotKeyText(std::uint16_t hotKey);

} // namespace ds
