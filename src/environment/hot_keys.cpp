/*
 * Converts between key codes, key names and whole shortcut texts. HotKeyName is the one place
 * where a code gets its name: letters, digits and function keys by rule, the rest from the table.
 * HotKeyCodeOfName searches through it and HotKeyText puts the modifiers in front of its result,
 * so a new key needs a change in HotKeyName or its table alone.
 */
#include "environment/hot_keys.h"

#include <array>

namespace ds {

namespace {

struct TKeyName {
    std::uint8_t code;
    std::string_view name;
};

// The keys that are neither a letter, a digit nor a function key (those are named by rule).
constexpr std::array<TKeyName, 26> KeyNames = {{
    {0x08, "Backspace"}, {0x09, "Tab"},    {0x0D, "Return"}, {0x1B, "Esc"},  {0x20, "Space"},
    {0x21, "PgUp"},      {0x22, "PgDown"}, {0x23, "End"},    {0x24, "Home"}, {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},  {0x28, "Down"},   {0x2D, "Ins"},  {0x2E, "Del"},
    {0x6A, "*"},         {0x6B, "+"},      {0x6D, "-"},      {0x6F, "/"},    {0xBA, ";"},
    {0xBB, "="},         {0xBC, ","},      {0xBE, "."},      {0xBF, "?"},    {0xDB, "["},
    {0xDD, "]"},
}};

constexpr int FirstFunctionKey = 0x70; // F1
constexpr int FunctionKeys = 24;

} // namespace

std::string HotKeyName(std::uint8_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
        return std::string(1, static_cast<char>(code));
    }
    // The number follows from the distance to F1: 0x78 - 0x70 + 1 = 9 gives "F9".
    if (code >= FirstFunctionKey && code < FirstFunctionKey + FunctionKeys) {
        return "F" + std::to_string(code - FirstFunctionKey + 1);
    }
    for (const TKeyName& row : KeyNames) {
        if (row.code == code) {
            return std::string(row.name);
        }
    }
    return {};
}

std::uint8_t HotKeyCodeOfName(std::string_view name) {
    // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int code = 1; code <= 0xFF; ++code) {
        const auto key = static_cast<std::uint8_t>(code);
        if (!name.empty() && HotKeyName(key) == name) {
            return key;
        }
    }
    return 0;
}

std::string HotKeyText(std::uint16_t hotKey) {
    // A key without a name gives no text even with modifiers set; 0x6078 gives "Ctrl+Shift+F9".
    const std::string name = HotKeyName(static_cast<std::uint8_t>(hotKey & HotKeyCodeMask));
    if (name.empty()) {
        return {};
    }
    std::string text;
    if ((hotKey & HotKeyCtrl) != 0) {
        text += "Ctrl+";
    }
    if ((hotKey & HotKeyAlt) != 0) {
        text += "Alt+";
    }
    if ((hotKey & HotKeyShift) != 0) {
        text += "Shift+";
    }
    return text + name;
}

} // namespace ds
