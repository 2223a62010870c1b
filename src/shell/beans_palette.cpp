/*
 * Turns the palette pages into tabs of buttons, asking the catalogue for the image and hint of
 * each bean type. An unknown type is treated in two ways: inside a group it is dropped, as a plain
 * entry it ends the build with an error. The active tab is chosen last, from the tabs that were
 * built.
 */
#include "shell/beans_palette.h"

#include "project/comp.h"

#include <algorithm>
#include <exception>

namespace ds {

// Captions narrower than 32 share one width: 20 gives 40, while 50 gives 58.
int PaletteButtonWidth(int captionWidth) noexcept {
    return std::max(32, captionWidth) + 8;
}

// The group's menu; its button shows the members' common image, or MORE when they differ.
static TPaletteButton BuildGroup(const TPaletteEntry& entry, const ICompCatalogue& catalogue) {
    // The button starts disabled with the MORE image, and stays so when no member is installed.
    TPaletteButton button{TPaletteButton::TKind::Group, entry.name, GroupImage,
                          std::string(GroupHint),       false,      {}};
    std::optional<int> common;
    bool first = true;
    for (const std::string& member : *entry.members) {
        if (member == PaletteSeparator) {
            button.members.push_back(TPaletteMenuItem{true, "-", -1, {}});
            continue;
        }
        TPaletteMenuItem item{false, member, -1, {}};
        try {
            (void)GetCompTypeText(catalogue, member, item.image, item.hint, true);
        } catch (const std::exception&) {
            continue; // a member that is not installed is left out of the group
        }
        if (first) {
            common = item.image;
            // Once two images differ, common stays empty for good: 50, 50, 52 ends with MORE even
            // if another 50 follows.
            first = false;
        } else if (common && *common != item.image) {
            common.reset();
        }
        button.members.push_back(std::move(item));
        button.enabled = true;
    }
    if (common) {
        button.image = *common;
    }
    return button;
}

TBeansPalette BuildBeansPalette(const TPalettePages& pages, const ICompCatalogue& catalogue,
                                std::string_view rememberedCaption) {
    TBeansPalette palette;
    for (const TPalettePage& page : pages.pages) {
        TPaletteTab& tab = palette.tabs.emplace_back();
        tab.caption = ShownPageName(page.name);
        tab.toolbarVisible = !page.entries.empty();
        for (const TPaletteEntry& entry : page.entries) {
            if (entry.IsGroup()) {
                tab.buttons.push_back(BuildGroup(entry, catalogue));
                continue;
            }
            if (entry.IsSeparator()) {
                tab.buttons.push_back(
                    TPaletteButton{TPaletteButton::TKind::Separator, {}, -1, {}, true, {}});
                continue;
            }
            TPaletteButton button{TPaletteButton::TKind::Bean, entry.name, -1, {}, true, {}};
            try {
                (void)GetCompTypeText(catalogue, entry.name, button.image, button.hint, true);
            } catch (const std::exception& e) {
                // The break leaves only the entries of this page; the test of palette.error after
                // the loop ends the pages too.
                palette.error = e.what();
                break;
            }
            tab.buttons.push_back(std::move(button));
        }
        if (palette.error) {
            break;
        }
    }
    if (palette.tabs.empty()) {
        return palette;
    }
    palette.activeTab = 0;
    if (!rememberedCaption.empty()) {
        // The index is unsigned, so it is tested before it is decremented and the loop also
        // reaches tab 0. The comparison uses the shown caption, not the page's stored name.
        for (std::size_t i = palette.tabs.size(); i-- > 0;) {
            if (palette.tabs[i].caption == rememberedCaption) {
                palette.activeTab = static_cast<int>(i);
                break;
            }
        }
    }
    return palette;
}

} // namespace ds
