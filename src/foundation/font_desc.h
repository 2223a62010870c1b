#pragma once
// A font as settings store it: face name, size in points, colour (system colours are
// negative), pitch and style bits. The windows turn it into their toolkit's font.

#include <cstdint>
#include <string>

namespace ds {

enum class TFontPitch : std::uint8_t { Default = 0, Variable = 1, Fixed = 2 };

constexpr std::uint8_t FontStyleBold = 1;
constexpr std::uint8_t FontStyleItalic = 2;
constexpr std::uint8_t FontStyleUnderline = 4;
constexpr std::uint8_t FontStyleStrikeOut = 8;

struct TFontDesc {
    std::string name;
    int size = 0;
    std::int32_t color = 0;
    TFontPitch pitch = TFontPitch::Default;
    std::uint8_t style = 0;

    friend bool operator==(const TFontDesc&, const TFontDesc&) = default;
};

} // namespace ds
