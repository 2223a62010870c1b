/*
 * Converts hot key words to shortcut text, and key codes to names and back, and compares the
 * results.
 */
#include "environment/hot_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

TEST(HotKeys, TextsOfStoredShortcuts) {
    struct TRow {
        std::uint16_t hotKey;
        std::string text;
    };
    // The low byte is the key and the high bits are modifiers: 0x6078 is 0x4000 (Ctrl) + 0x2000
    // (Shift) + 0x78 (F9). A key without a name gives empty text, even with Ctrl set.
    const TRow rows[] = {
        {0x6078, "Ctrl+Shift+F9"},
        {0xA041, "Alt+Shift+A"},
        {0x0037, "7"},
        {0x0087, "F24"},
        {0x406B, "Ctrl++"},
        {0x0021, "PgUp"},
        {0x0000, ""},
        {0x4000, ""},
        {0x40FF, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(HotKeyText(row.hotKey), row.text);
    }
}

TEST(HotKeys, EveryNameGivesItsCodeBack) {
    for (int code = 1; code <= 0xFF; ++code) {
        const std::string name = HotKeyName(static_cast<std::uint8_t>(code));
        EXPECT_EQ(HotKeyCodeOfName(name), name.empty() ? 0 : code) << code;
    }
    EXPECT_EQ(HotKeyCodeOfName("Ctrl"), 0);
}

} // namespace
} // namespace ds
