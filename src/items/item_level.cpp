/*
 * Converts item levels to texts and back through one array indexed by the enum's numeric value, so
 * the array must keep the enum's order: level 2 gives "EXPERT" and "EXPERT" gives level 2.
 */
#include "items/item_level.h"

#include <array>

namespace ds {

namespace {
constexpr std::array<std::string_view, 4> LevelTexts = {"BASIC", "ADVANCED", "EXPERT",
                                                        "@ HIDDEN @"};
} // namespace

std::string_view ItemLevelText(TItemLevel level) noexcept {
    return LevelTexts[static_cast<std::size_t>(level)];
}

std::optional<TItemLevel> ItemLevelFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < LevelTexts.size(); ++i) {
        if (LevelTexts[i] == text) {
            return static_cast<TItemLevel>(i);
        }
    }
    return std::nullopt;
}

} // namespace ds
