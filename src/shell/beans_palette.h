#pragma once
// The beans palette as the main window shows it: one tab per palette page, each with its bean
// buttons, separators and drop-down group buttons, their images and hints from the catalogue.
// The widget builds its tool bars from this description.

#include "environment/palette_pages.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ICompCatalogue;

inline constexpr std::string_view PaletteHint = "Dadarev Beans Palette";
inline constexpr std::string_view GroupHint = "Group of beans, click to expand";
// MORE: the image of a group button.
inline constexpr int GroupImage = 6;

struct TPaletteMenuItem {
    bool separator = false;
    std::string caption; // the bean type
    int image = -1;
    std::string hint;
};

struct TPaletteButton {
    enum class TKind : unsigned char { Bean, Separator, Group };
    TKind kind = TKind::Bean;
    std::string caption; // the bean type or the group name
    int image = -1;
    std::string hint;
    bool enabled = true;
    std::vector<TPaletteMenuItem> members; // a group's menu
};

struct TPaletteTab {
    std::string caption;
    bool toolbarVisible = true;
    std::vector<TPaletteButton> buttons;
};

struct TBeansPalette {
    std::vector<TPaletteTab> tabs;
    int activeTab = -1; // -1 without tabs
    // "Unknown component type" when a plain entry named no installed type: the tabs built up to
    // it stay, the rest is left out.
    std::optional<std::string> error;
};

// The palette of the pages; the tab captioned rememberedCaption (exact, searched from the last
// tab) becomes active again, else the first.
[[nodiscard]] TBeansPalette BuildBeansPalette(const TPalettePages& pages,
                                              const ICompCatalogue& catalogue,
                                              std::string_view rememberedCaption);

// The width of a bean or group button for the width of its caption in the button's font.
[[nodiscard]] int PaletteButtonWidth(int captionWidth) noexcept;

} // namespace ds
